// The menu hot-key sequence, e.g. "ALT-d": modifier words and one character
// joined by "-". The key handler and the zoom both use it.
#pragma once

// X modifier mask of the sequence (Shift 1, Control 4, Mod1 8).
extern unsigned seqState;
extern char seqChar;
// The sequence in lower case when shorter than 20 characters, else empty.
extern char seqCopy[20];

// 0 when the text is a valid sequence (at least one modifier and a
// character), -1 otherwise. The text itself is
// left as it is (it may be the toolkit's resource string or a literal).
int parseSequence(const char* text);
