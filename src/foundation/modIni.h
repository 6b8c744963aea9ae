#pragma once

#include <QString>

namespace tabrivo {

class Interacao;

// Reader and writer of the settings file (classic INI layout, Windows-1252). Section and
// key names match regardless of letter case; a key with an empty value counts as absent.

// A settings file that exists but cannot be read (no permission, a folder in its place, a
// link to nothing) or that holds binary data raises ErroTabrivo naming it: its keys are
// unknown, and no built-in value may stand in for them. A missing file is no error. A
// UTF-8 byte-order mark at the start is skipped (the rest is then read as UTF-8).
void VerificarFicheiroIni(const QString& ficheiro);

// True and valor set when the key holds a value (at most 499 characters are returned);
// False, valor untouched, when the file, section or key is missing or the value is empty.
// A file that cannot be trusted raises, as VerificarFicheiroIni.
bool LerIni(const QString& ficheiro, const QString& seccao, const QString& chave, QString& valor);

// Writes the key, creating the file, section or key as needed. The file is replaced
// atomically and, on POSIX, is readable by its owner only. When the write fails, or the
// file exists but cannot be trusted (it is then left untouched), the "AVISO" warning goes
// to aviso (when given) and the result is still True; False only when the call itself
// failed unexpectedly.
bool EscreverIni(const QString& ficheiro, const QString& seccao, const QString& chave, const QString& valor,
                 Interacao* aviso = nullptr);

}  // namespace tabrivo
