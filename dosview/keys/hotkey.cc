/*
 * Parses hot-key text such as Ctrl-Alt-X into a modifier mask and one character, left in the
 * globals seqState and seqChar. The text is lowered and split at dashes; one-character pieces
 * become the key, longer ones must be modifier words. The example gives 4 | 8 = 12 and x. The
 * globals count only after a return of 0, as a failed parse can leave them partly set.
 */
#include "hotkey.h"

#include <cstring>
#include <string>

#include "trace.h"
#include "valo.h"

unsigned seqState = 0;
char seqChar = 0;
char seqCopy[20] = "";

namespace {

struct StateWord {
    const char* word;
    unsigned bit;
};
const StateWord kStateWords[] = {{"alt", 8}, {"shift", 1}, {"ctrl", 4}};

int findState(const char* piece) {
    TRACE(T_GENERAL, "findState: the string is %s\n", piece);
    for (const StateWord& w : kStateWords)
        if (std::strcmp(piece, w.word) == 0) return static_cast<int>(w.bit);
    return -1;
}

int storeState(const char* piece) {
    // A later single character replaces an earlier one, while repeated modifiers merely set the
    // same bit again.
    if (std::strlen(piece) == 1) {
        seqChar = piece[0];
        return 0;
    }
    int bit = findState(piece);
    if (bit < 0) {
        TRACE(T_GENERAL, "%s: sequence string value invalid: %s\n", progname, piece);
        return -1;
    }
    seqState |= static_cast<unsigned>(bit);
    return 0;
}

}  // namespace

int parseSequence(const char* text) {
    seqState = 0;
    seqChar = 0;
    if (!text) return -1;
    TRACE(T_GENERAL, "entered parseSequence1:string is %s\n", text);
    std::string s(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    TRACE(T_GENERAL, "parseSequence2: the string is %s\n", s.c_str());
    // The copy holds 19 characters and a NUL. Longer text leaves it empty but is still parsed from
    // s.
    if (s.size() < sizeof seqCopy) {
        std::memcpy(seqCopy, s.c_str(), s.size() + 1);
        TRACE(T_GENERAL, "parseSequence3: the string is %s\n", seqCopy);
    } else {
        seqCopy[0] = '\0';
    }
    int pieces = 0;
    size_t start = 0;
    while (start <= s.size()) {
        size_t dash = s.find('-', start);
        if (dash == std::string::npos) dash = s.size();
        std::string piece = s.substr(start, dash - start);
        start = dash + 1;
        // Doubled or outer dashes are ignored, so ctrl--x equals ctrl-x and a dash cannot itself
        // be the key.
        if (piece.empty()) continue;
        pieces++;
        if (storeState(piece.c_str()) < 0) return -1;
    }
    if (pieces == 0) return -1;
    TRACE(T_GENERAL, "parseSequence: the seqChar is %c\nthe seqState is %x\n", seqChar, seqState);
    // Modifiers alone would take every key with them as the hot key.
    return seqState == 0 || seqChar == 0 ? -1 : 0;
}
