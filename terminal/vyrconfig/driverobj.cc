/*
 * Looks a name up in an ELF object's symbol tables and turns the first defined match into a file
 * offset. The descriptor remains the caller's to close.
 */
#include "driverobj.h"

#include <gelf.h>
#include <libelf.h>

#include <cstring>

long drv_symbol_offset(int fd, const char* name) {
    if (elf_version(EV_CURRENT) == EV_NONE) return -1;
    Elf* e = elf_begin(fd, ELF_C_READ, nullptr);
    if (!e) return -1;
    long found = -1;
    for (Elf_Scn* scn = nullptr; found < 0 && (scn = elf_nextscn(e, scn));) {
        GElf_Shdr sh;
        if (!gelf_getshdr(scn, &sh) || (sh.sh_type != SHT_SYMTAB && sh.sh_type != SHT_DYNSYM) ||
            sh.sh_entsize == 0)
            continue;
        Elf_Data* data = elf_getdata(scn, nullptr);
        size_t n = data ? data->d_size / sh.sh_entsize : 0;
        for (size_t i = 0; i < n; i++) {
            GElf_Sym sym;
            if (!gelf_getsym(data, static_cast<int>(i), &sym)) continue;
            const char* s = elf_strptr(e, sh.sh_link, sym.st_name);
            if (!s || std::strcmp(s, name) != 0) continue;
            GElf_Shdr home;
            Elf_Scn* in = elf_getscn(e, sym.st_shndx);
            // Undefined symbols and those with no section of their own have no place in the file,
            // so the search goes on.
            if (sym.st_shndx == SHN_UNDEF || !in || !gelf_getshdr(in, &home)) continue;
            // The value counts from the section's start: 0x20 in a section at 0x400 gives 0x420.
            found = static_cast<long>(sym.st_value + home.sh_offset);
            break;
        }
    }
    elf_end(e);
    return found;
}
