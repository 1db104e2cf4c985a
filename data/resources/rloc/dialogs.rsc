# BRNTRLOC: the dialogs the pages open. Included by BRNTRLOC.rsc; set the language
# before the first resource, since the including file's carries on here.
