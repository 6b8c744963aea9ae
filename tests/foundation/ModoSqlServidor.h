#pragma once

// A connection opened while the test server's global sql_mode is another one: the global
// mode is set, the connection opened (a session takes the global mode when it starts) and
// the global mode put back at once, so that tests running beside it are not touched.

#include <gtest/gtest.h>

#include <QSqlQuery>

#include "foundation/modADO.h"
#include "support/BaseDadosTeste.h"

namespace tabrivo::teste {

inline Ligacao LigacaoDoServidorComo(const QString& modoGlobal, const clsLigacaoBD& definicoes) {
  QString porta = definicoes.Porta();
  Ligacao root = AbrirLigacao(definicoes.Servidor(), QStringLiteral("mysql"), QStringLiteral("root"),
                              PasswordRoot(), porta);
  QSqlQuery q = Executar(root, QStringLiteral("select @@global.sql_mode"));
  const QString anterior = q.next() ? q.value(0).toString() : QString();
  // A null text would be bound as NULL, which the server refuses.
  Executar(root, QStringLiteral("set global sql_mode = ?"),
           {modoGlobal.isNull() ? QStringLiteral("") : modoGlobal});
  Ligacao ligacao;
  try {
    ligacao = AbrirLigacao(definicoes);
  } catch (...) {
    Executar(root, QStringLiteral("set global sql_mode = ?"), {anterior});
    throw;
  }
  Executar(root, QStringLiteral("set global sql_mode = ?"), {anterior});
  return ligacao;
}

// The sql_mode of a connection's session.
inline QString ModoSessao(Ligacao& ligacao) {
  QSqlQuery q = Executar(ligacao, QStringLiteral("select @@session.sql_mode"));
  return q.next() ? q.value(0).toString() : QString();
}

}  // namespace tabrivo::teste
