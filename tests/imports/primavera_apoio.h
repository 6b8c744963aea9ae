#pragma once

// A product database and, beside it on the same test server, a PRIMAVERA-shaped source
// database reached through the real ODBC driver (the MariaDB one, as SQL Server would be
// reached through FreeTDS).

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include "foundation/ErroTabrivo.h"
#include "imports/ImportacaoPrimavera.h"
#include "imports/LigacaoPrimavera.h"
#include "support/BaseDadosTeste.h"

inline void PrintTo(const QString& texto, std::ostream* os) { *os << '"' << texto.toStdString() << '"'; }

namespace tabrivo::teste {

// The ODBC driver registered by Debian's odbc-mariadb package.
inline const QString kDriverMariaDbOdbc = QStringLiteral("MariaDB Unicode");

class PrimaveraTeste : public BaseDadosTeste {
 protected:
  // Whether SetUp loads the example rows into the source.
  virtual bool ComExemplo() const { return true; }

  void SetUp() override {
    BaseDadosTeste::SetUp();
    if (HasFatalFailure()) return;
    fonte = basedados + QStringLiteral("_pri");
    {
      Ligacao servidor = AbrirLigacao(DefinicoesServidor());
      Executar(servidor, QStringLiteral("drop database if exists ") + CitarNome(fonte));
      Executar(servidor, QStringLiteral("create database ") + CitarNome(fonte) +
                             QStringLiteral(" character set utf8mb4 collate utf8mb4_general_ci"));
    }
    ligacaoFonte = AbrirLigacao(DefinicoesServidor(fonte));
    ExecutarFicheiroSql(ligacaoFonte, QStringLiteral(TABRIVO_FIXTURES "/primavera.sql"));
    if (ComExemplo()) ExecutarFicheiroSql(ligacaoFonte, QStringLiteral(TABRIVO_FIXTURES "/primavera-exemplo.sql"));
    const clsLigacaoBD s = DefinicoesServidor();
    origem = {s.Servidor(), fonte, s.Utilizador(), s.Password(), s.Porta(), kDriverMariaDbOdbc};
  }

  void TearDown() override {
    ligacaoFonte.Fechar();
    if (!fonte.isEmpty()) {
      try {
        Ligacao servidor = AbrirLigacao(DefinicoesServidor());
        Executar(servidor, QStringLiteral("drop database if exists ") + CitarNome(fonte));
      } catch (const ErroTabrivo&) {
      }
    }
    BaseDadosTeste::TearDown();
  }

  // The rows of a product query, each as its values joined by "|" (Null as "NULL").
  QStringList Linhas(const QString& sql) {
    QStringList r;
    // Decimals as the server writes them ("60.00"), not as binary floating point.
    QSqlQuery q(ligacao.bd());
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(sql)) ADD_FAILURE() << sql.toStdString();
    while (q.next()) {
      QStringList valores;
      for (int i = 0; i < q.record().count(); ++i)
        valores << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
      r << valores.join(QLatin1Char('|'));
    }
    return r;
  }

  QString fonte;           // the source database's name
  Ligacao ligacaoFonte;    // to the source, for setting up cases (QMYSQL)
  ParametrosLigacaoPrimavera origem;
};

}  // namespace tabrivo::teste
