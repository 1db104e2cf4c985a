# The vocabulary's tests check the shared PrintSchema rows the filters read.
set(BRNT_TEST_DEPS brnt_filter_common brnt_printschema)
