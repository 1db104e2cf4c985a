// libxml2 sets up its shared state (the global state's key, its dictionaries'
// lock, the character tables) on first use, and that setup must not run on
// two threads at once: a job opens its package on one thread while it reads
// its configuration on another. This library is loaded before any thread of
// its own starts, so the setup is done here, once, as it loads.
#include <libxml/parser.h>

namespace {

struct XmlLibrary {
  XmlLibrary() { xmlInitParser(); }
} g_xmlLibrary;

}  // namespace
