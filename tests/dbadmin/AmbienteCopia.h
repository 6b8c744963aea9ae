#pragma once

// A test database with a few awkward rows, an application folder of its own (and so its
// own tabrivo.ini, with no client programs in it) and LigacaoBD pointing at the test
// server. Databases made by a test through OutraBaseDados are dropped at its end.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QMap>
#include <QSqlQuery>
#include <QStringList>
#include <ostream>
#include <stdexcept>

#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "foundation/modGlobais.h"
#include "support/BaseDadosTeste.h"
#include "support/Janelas.h"

inline void PrintTo(const QString& texto, std::ostream* os) { *os << '"' << texto.toStdString() << '"'; }

namespace tabrivo::teste {

class AmbienteCopia : public BaseDadosTeste {
 protected:
  void SetUp() override {
    BaseDadosTeste::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(aplicacao.isValid());
    pastaAnterior_ = qgetenv("TABRIVO_PASTA");
    qputenv("TABRIVO_PASTA", aplicacao.path().toLocal8Bit());
    ficheiroAnterior_ = FicheiroIni;
    FicheiroIni = CaminhoFicheiroIni();
    ligacaoAnterior_ = LigacaoBD();
    LigacaoBD() = definicoes;
    if (!ComEsquema()) return;

    const char* linhas[][3] = {
        {"0001", "Construções O'Neil & Simões, Lda", "a\\b"},
        {"0002", "Ana \"Tó\" Ferreira", nullptr},
        {"0003", "Linha\nquebrada; drop table clientes; --", "#"},
    };
    for (const auto& l : linhas)
      Executar(ligacao, QStringLiteral("insert into clientes (codcliente, nome, gestor) values (?, ?, ?)"),
               {QString::fromUtf8(l[0]), QString::fromUtf8(l[1]),
                l[2] ? QVariant(QString::fromUtf8(l[2])) : QVariant()});
    Executar(ligacao,
             QStringLiteral("insert into processos (codprocesso, codcliente) values ('0001.001', '0001')"));
  }

  void TearDown() override {
    for (const QString& bd : outras_) {
      try {
        Ligacao servidor = AbrirLigacao(DefinicoesServidor());
        Executar(servidor, QStringLiteral("drop database if exists ") + CitarNome(bd));
      } catch (const std::exception&) {
      }
    }
    LigacaoBD() = ligacaoAnterior_;
    FicheiroIni = ficheiroAnterior_;
    if (pastaAnterior_.isNull())
      qunsetenv("TABRIVO_PASTA");
    else
      qputenv("TABRIVO_PASTA", pastaAnterior_);
    BaseDadosTeste::TearDown();
  }

  // A name for another database of this test (dropped at its end), not created.
  QString OutraBaseDados(const QString& sufixo) {
    const QString nome = basedados + sufixo;
    outras_ << nome;
    return nome;
  }

  // A database of this test with one table holding `linhas` rows.
  QString CriarOutraBaseDados(const QString& sufixo, int linhas = 1) {
    const QString nome = OutraBaseDados(sufixo);
    Ligacao servidor = AbrirLigacao(DefinicoesServidor());
    Executar(servidor, QStringLiteral("create database ") + CitarNome(nome));
    Executar(servidor, QStringLiteral("create table ") + CitarNome(nome) +
                           QStringLiteral(".so_aqui (id int primary key, texto varchar(100))"));
    Executar(servidor, QStringLiteral("insert into ") + CitarNome(nome) +
                           QStringLiteral(".so_aqui select seq, concat('linha ', seq) from ") +
                           CitarNome(nome) + QStringLiteral(".seq_1_to_") + QString::number(linhas));
    return nome;
  }

  // Each table of bd with its row count and checksum.
  static QMap<QString, QString> Conteudo(const QString& bd) {
    Ligacao servidor = AbrirLigacao(DefinicoesServidor());
    QStringList tabelas;
    QSqlQuery q = Executar(
        servidor, QStringLiteral("select table_name from information_schema.tables where table_schema = ?"),
        {bd});
    while (q.next()) tabelas << q.value(0).toString();
    QMap<QString, QString> r;
    for (const QString& t : tabelas) {
      const QString nome = CitarNome(bd) + QLatin1Char('.') + CitarNome(t);
      QSqlQuery n = Executar(servidor, QStringLiteral("select count(*) from ") + nome);
      n.next();
      QSqlQuery s = Executar(servidor, QStringLiteral("checksum table ") + nome);
      s.next();
      r.insert(t, n.value(0).toString() + QLatin1Char('/') + s.value(1).toString());
    }
    return r;
  }

  static bool Existe(const QString& bd) {
    Ligacao servidor = AbrirLigacao(DefinicoesServidor());
    return ExisteBaseDados(servidor, bd);
  }

  // The files of a folder, hidden ones included.
  static QStringList Ficheiros(const QString& pasta) {
    return QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }

  QTemporaryDir aplicacao;

 private:
  QStringList outras_;
  QByteArray pastaAnterior_;
  QString ficheiroAnterior_;
  clsLigacaoBD ligacaoAnterior_;
};

}  // namespace tabrivo::teste
