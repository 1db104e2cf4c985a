#include "ticket_plan.h"

#include "schema_text.h"

#include <cstdio>
#include <stdexcept>

namespace {

bool SameText(LPCWSTR a, LPCWSTR b) { return a && b && printschema_rows::SameText(a, b); }

}  // namespace

const KeywordEntry* FindVocabularyRow(LPCWSTR nameSpace, LPCWSTR keyword) {
  for (const KeywordEntry& row : KeywordTable)
    if (SameText(row.keyword, keyword) && SameText(row.nameSpace, nameSpace)) return &row;
  // A missing name is a fault in this program's own vocabulary, never in a
  // ticket: fail loudly rather than write a nameless feature.
  throw std::logic_error("name missing from the keyword table");
}

const KeywordEntry* Priv(LPCWSTR keyword) { return FindVocabularyRow(PrivateNamespace, keyword); }
const KeywordEntry* Psk(LPCWSTR keyword) { return FindVocabularyRow(PrintSchemaKeywordsNamespace, keyword); }

KeywordRun OffOnRun(const KeywordEntry* feature) {
  KeywordRun run{feature + 1, 2};
  if (feature + 2 >= KeywordTable + KeywordTableRows || !SameText(run[0].keyword, u"Off") ||
      !SameText(run[1].keyword, u"On"))
    throw std::logic_error("feature without its Off/On rows");
  return run;
}

KeywordRun OptionsAfter(const KeywordEntry* feature, size_t count) {
  if (feature + count >= KeywordTable + KeywordTableRows) throw std::logic_error("options outside the keyword table");
  return {feature + 1, count};
}

std::u16string DecimalText(INT32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

int TicketPlan::Add(const KeywordEntry* feature, const KeywordRun& options, size_t index, int parent) {
  return AddNamed(feature, &options[index], options[index].nameSpace, parent);
}

int TicketPlan::AddNamed(const KeywordEntry* feature, const KeywordEntry* option, LPCWSTR optionNamespace, int parent) {
  features.push_back({feature, option, optionNamespace, true, parent, {}});
  return static_cast<int>(features.size()) - 1;
}

int TicketPlan::AddOffOn(const KeywordEntry* feature, bool on, int parent) {
  return Add(feature, OffOnRun(feature), on ? 1 : 0, parent);
}

int TicketPlan::AddWithoutOption(const KeywordEntry* feature, int parent) {
  features.push_back({feature, nullptr, nullptr, false, parent, {}});
  return static_cast<int>(features.size()) - 1;
}

void TicketPlan::AddParameter(const KeywordEntry* name, INT32 value) {
  parameters.push_back({name, XsdType::Integer, DecimalText(value), features.size()});
}

void TicketPlan::AddParameter(const KeywordEntry* name, const std::u16string& value) {
  parameters.push_back({name, XsdType::String, schema_text::XmlCarriableText(value), features.size()});
}

const PlannedFeature* TicketPlan::Find(const KeywordEntry* feature, int parent) const {
  for (const PlannedFeature& f : features)
    if (f.parent == parent && f.feature == feature) return &f;
  return nullptr;
}

const PlannedParameter* TicketPlan::FindParameter(const KeywordEntry* name) const {
  for (const PlannedParameter& p : parameters)
    if (p.name == name) return &p;
  return nullptr;
}
