#pragma once

#include <QString>

namespace tabrivo {

class Interacao;

// The administrator credentials that guard the console, section Admin of the settings
// file. A password changed by this console is kept as a salted slow hash; a scrambled
// password written by an older version is still accepted.

// The stored administrator name (default when absent).
QString UtilizadorAdministrador(const QString& ficheiroIni);

// True when both match exactly (letter case counts, no trimming).
bool VerificarLoginAdministrador(const QString& ficheiroIni, const QString& utilizador,
                                 const QString& password);

// True when password is the stored administrator password.
bool VerificarPasswordAdministrador(const QString& ficheiroIni, const QString& password);

enum class ResultadoMudarPassword { Mudada, AntigaErrada, ConfirmacaoFalhou, NovaCurta };

// The message shown for a refused change (empty for Mudada).
QString MensagemMudarPassword(ResultadoMudarPassword resultado);

// Checks, in this order, the current password, the confirmation and the length of the
// new one (at least 4 characters once blanks around it are removed); when all pass,
// stores the name "admin" and the new password as typed. A write failure goes to aviso.
ResultadoMudarPassword MudarPasswordAdministrador(const QString& ficheiroIni, const QString& actual,
                                                  const QString& nova, const QString& confirmacao,
                                                  Interacao* aviso = nullptr);

// The salted slow hash of a password, and its check.
QString GerarHashPassword(const QString& password);
bool VerificarHashPassword(const QString& hash, const QString& password);
bool EHashPassword(const QString& valorGuardado);

}  // namespace tabrivo
