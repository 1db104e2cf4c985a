# The hosts' tests read the stored DEVMODEs through the private part's layout.
set(BRNT_TEST_DEPS brnt_shared)
