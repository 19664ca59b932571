/* A small driver object: the test looks its symbols up in the file. */
int vyr_test_table[4] = {0x11111111, 0x22222222, 0x33333333, 0x12345678};
int vyr_test_flag = 0x0BADCAFE;
