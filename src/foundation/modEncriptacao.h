#pragma once

#include <QString>

namespace tabrivo {

// Reversible scrambling of the values of the settings file: every character becomes
// eight decimal digits. It hides a value from a glance, nothing more; the file itself
// is kept readable by its owner only.
QString Encriptar(const QString& texto);

// The plain text of a scrambled value; the empty text when a group is not a number or
// does not stand for a character code.
QString Desencriptar(const QString& texto);

// True, and plano set, when texto is exactly what Encriptar writes: groups of eight
// digits, each a character code times the multiplier. A value damaged by hand or by a
// fault is False (a guard, such as the administrator password, then lets nothing in).
bool DesencriptarIntegro(const QString& texto, QString& plano);

}  // namespace tabrivo
