/* Runs a script of profile calls through the Windows functions and prints what each gives.
 *
 *   profcall.exe FOLDER SCRIPT OUTPUT
 *
 * Every script line is one call; strings are UTF-16 code units as 4 hex digits each, "-" for
 * an empty string; FILE is a path inside FOLDER ("/" between its parts).
 *   G FILE SECTION KEY DEFAULT SIZE   GetPrivateProfileStringW with a buffer of SIZE
 *   I FILE SECTION KEY DEFAULT        GetPrivateProfileIntW (DEFAULT in decimal)
 *   W FILE SECTION KEY VALUE          WritePrivateProfileStringW
 *   A                                 GetACP, to check that the code page is 932
 * Each call writes one line to OUTPUT: "G <result> <buffer as hex>", "I <result>" or
 * "W <0|1>". Lines that are empty or start with '#' are copied through, so the outputs of
 * two runs line up. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static WCHAR *unhex(const char *s)
{
    size_t n = strcmp(s, "-") == 0 ? 0 : strlen(s) / 4;
    WCHAR *out = calloc(n + 1, sizeof(WCHAR));
    for (size_t i = 0; i < n; i++) {
        char unit[5] = {s[4 * i], s[4 * i + 1], s[4 * i + 2], s[4 * i + 3], 0};
        out[i] = (WCHAR)strtoul(unit, NULL, 16);
    }
    return out;
}

static void puthex(FILE *out, const WCHAR *s, size_t n)
{
    if (n == 0) fputc('-', out);
    for (size_t i = 0; i < n; i++) fprintf(out, "%04X", (unsigned)s[i]);
}

static WCHAR *pathOf(const WCHAR *folder, const char *name)
{
    size_t n = wcslen(folder) + strlen(name) + 2;
    WCHAR *out = calloc(n, sizeof(WCHAR));
    wcscpy(out, folder);
    wcscat(out, L"\\");
    for (size_t i = wcslen(out); *name; name++) out[i++] = *name == '/' ? L'\\' : (WCHAR)(unsigned char)*name;
    return out;
}

int wmain(int argc, WCHAR **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: profcall FOLDER SCRIPT OUTPUT\n");
        return 2;
    }
    FILE *in = _wfopen(argv[2], L"rb");
    FILE *out = _wfopen(argv[3], L"wb");
    if (!in || !out) {
        fprintf(stderr, "profcall: cannot open the script or the output\n");
        return 2;
    }
    static char line[1 << 20];
    while (fgets(line, sizeof line, in)) {
        line[strcspn(line, "\r\n")] = 0;
        if (line[0] == 0 || line[0] == '#') {
            fprintf(out, "%s\n", line);
            continue;
        }
        static char op[4], file[260], a[1 << 16], b[1 << 16], c[sizeof line];
        long size = 0;
        int fields = sscanf(line, "%3s %259s %65535s %65535s %s %ld", op, file, a, b, c, &size);
        WCHAR *path = pathOf(argv[1], file);
        WCHAR *section = unhex(a), *key = unhex(b), *third = unhex(c);
        if (op[0] == 'G' && fields == 6) {
            WCHAR *buffer = calloc((size_t)size + 1, sizeof(WCHAR));
            DWORD got = GetPrivateProfileStringW(section, key, third, buffer, (DWORD)size, path);
            fprintf(out, "G %lu ", (unsigned long)got);
            puthex(out, buffer, wcslen(buffer));
            fputc('\n', out);
            free(buffer);
        } else if (op[0] == 'I' && fields == 5) {
            UINT got = GetPrivateProfileIntW(section, key, atoi(c), path);
            fprintf(out, "I %d\n", (int)got);
        } else if (op[0] == 'W' && fields == 5) {
            fprintf(out, "W %d\n", WritePrivateProfileStringW(section, key, third, path) ? 1 : 0);
        } else if (op[0] == 'A') {
            fprintf(out, "A %u\n", GetACP());
        } else {
            fprintf(out, "? %s\n", line);
        }
        free(path);
        free(section);
        free(key);
        free(third);
    }
    fclose(out);
    fclose(in);
    return 0;
}
