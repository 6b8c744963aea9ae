#pragma once

#include <QString>

namespace tabrivo {

class Interacao;

// Reader and writer of the settings file (classic INI layout, Windows-1252). Section and
// key names match regardless of letter case; a key with an empty value counts as absent.

// True and valor set when the key holds a value (at most 499 characters are returned);
// False, valor untouched, when the file, section or key is missing or the value is empty.
bool LerIni(const QString& ficheiro, const QString& seccao, const QString& chave, QString& valor);

// Writes the key, creating the file, section or key as needed. The file is replaced
// atomically and, on POSIX, is readable by its owner only. When the write fails the
// "AVISO" warning goes to aviso (when given) and the result is still True; False only
// when the call itself failed unexpectedly.
bool EscreverIni(const QString& ficheiro, const QString& seccao, const QString& chave, const QString& valor,
                 Interacao* aviso = nullptr);

}  // namespace tabrivo
