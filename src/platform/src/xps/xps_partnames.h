// Names of parts inside a package: resolving references, comparing names
// without regard to case or percent-encoding, and the names derived from a
// part's name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace winplat::xps {

// The absolute part name that `reference` names when it appears in the part
// `source` ("/" for the package itself). Nothing for a reference that leaves
// the package (a URI with a scheme, a path above the root, an empty segment)
// or whose escapes are malformed or encode "/" or "\".
std::optional<std::u16string> ResolvePartName(std::u16string_view source, std::u16string_view reference);

// Whether a part may have this name as its own: besides the above, no
// segment ends with a dot and no escape encodes a letter, a digit or one of
// "-._~", which are written plain.
bool IsValidPartName(std::u16string_view name);

// Two names denote the same part when their keys are equal: percent-escapes
// decoded, case folded.
std::string PartKey(std::u16string_view name);
std::string PartKey(std::string_view utf8Name);

// "/a/b/_rels/c.fpage.rels" for "/a/b/c.fpage"; "/_rels/.rels" for "/".
std::u16string RelationshipsPartName(std::u16string_view name);
// The lower-case extension of the name's last segment, without the dot.
std::string ExtensionOf(std::u16string_view name);
// The folder of a part name, with its trailing slash: "/a/b/" for "/a/b/c".
std::u16string FolderOf(std::u16string_view name);

// For a ZIP item name "a/b.fpage/[3].piece" (or "[3].last.piece"): the
// part's ZIP name "a/b.fpage", the piece number and whether it is the last.
struct PieceName {
  std::string partZipName;
  unsigned index;
  bool last;
};
std::optional<PieceName> ParsePieceName(std::string_view zipName);

}  // namespace winplat::xps
