# BRNTRLOC: the paper-source pictures and the settings-conflict dialog. Included by BRNTRLOC.rsc; set the language
# before the first resource, since the including file's carries on here.
