/* The table database, opened once per process. */
#ifndef SKERRY_DBM_GLUE_H
#define SKERRY_DBM_GLUE_H
#ifdef __cplusplus
extern "C" {
#endif
int sk_dbm_open(char *path);
/* 1 with the record (valid until the next fetch), 0 when the key is absent. */
int sk_dbm_fetch(char *key, int keylen, const char **value, int *valuelen);
#ifdef __cplusplus
}
#endif
#endif
