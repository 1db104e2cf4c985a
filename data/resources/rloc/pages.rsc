# BRNTRLOC: the property pages of the document and device sheets. Included by BRNTRLOC.rsc; set the language
# before the first resource, since the including file's carries on here.
