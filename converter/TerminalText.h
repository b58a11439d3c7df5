// SPDX-License-Identifier: GPL-3.0-or-later
// A file name for a line that a terminal shows, or a pipe passes on to one:
// its bytes may hold anything but "/" and NUL, and a newline, an escape
// sequence or a stray byte would let a name print lines of its own, retitle
// the terminal or clear it. Pure byte work, any thread.
#pragma once

#include <QByteArray>

// `bytes` as they are when every one of them is printable UTF-8 text (no C0
// control, DEL, C1 control or byte outside a whole UTF-8 sequence); else
// quoted as GNU ls quotes such a name on a terminal, in pieces a shell reads
// back as the same bytes: printable runs in '...' (a "'" in one as '\''),
// the rest in $'...' with C escapes ("\n", "\t"...) or three octal digits
// per byte: "a<newline>b" gives 'a'$'\n''b', "caf<E9>" gives 'caf'$'\351'.
QByteArray TerminalText(const QByteArray& bytes);
// The same, in quotes that set it apart in a message: 'text' when the
// bytes are printable as they are, else TerminalText's own quoting.
QByteArray QuotedTerminalText(const QByteArray& bytes);
