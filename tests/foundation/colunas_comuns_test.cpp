// The column lists that copy rows between two tables of the same shape, in one database or
// in two of the same server.
#include <gtest/gtest.h>

#include "foundation/ErroTabrivo.h"
#include "foundation/modADO.h"
#include "support/BaseDadosTeste.h"

using namespace tabrivo;
using namespace tabrivo::teste;

namespace {

// Two databases on one server: the test's own and outraBd. The tables are built so that column
// names differ in presence, order and prefix.
class ColunasComunsTeste : public BaseDadosTeste {
 protected:
  bool ComEsquema() const override { return false; }
  void SetUp() override {
    BaseDadosTeste::SetUp();
    if (HasFatalFailure()) return;
    outraBd = basedados + QStringLiteral("_o");
    Ligacao servidor = AbrirLigacao(DefinicoesServidor());
    // A leftover database from an earlier run would make the create fail, so it is dropped first.
    Executar(servidor, QStringLiteral("drop database if exists ") + CitarNome(outraBd));
    Executar(servidor, QStringLiteral("create database ") + CitarNome(outraBd));
    outra = AbrirLigacao(DefinicoesServidor(outraBd));
    Executar(ligacao, QStringLiteral("create table tmp_clientes (codcliente varchar(10), nome varchar(20), "
                                     "gestor varchar(20), tmp_x int)"));
    Executar(ligacao, QStringLiteral("create table clientes (codcliente varchar(10), nome varchar(20), "
                                     "gestor varchar(20), so_destino int)"));
    // AvencaID, Avenca and ID are parts of one another's names, so this table tests exclusion by
    // substring.
    Executar(ligacao, QStringLiteral("create table avencas (AvencaID int, Avenca int, ID int, IDActo int, valor int)"));
    // The same table in another database: one column fewer, one column of its own, another order.
    Executar(outra, QStringLiteral("create table clientes (so_origem int, gestor varchar(20), codcliente varchar(10), "
                                   "nome varchar(20))"));
    Executar(outra, QStringLiteral("create table avencas (valor int, IDActo int, ID int, Avenca int, AvencaID int)"));
  }
  // The connection to outraBd closes before its database is dropped. A failing drop is ignored so
  // that the base TearDown still runs.
  void TearDown() override {
    outra.Fechar();
    try {
      Ligacao servidor = AbrirLigacao(DefinicoesServidor());
      Executar(servidor, QStringLiteral("drop database if exists ") + CitarNome(outraBd));
    } catch (const ErroTabrivo&) {
    }
    BaseDadosTeste::TearDown();
  }

  QString outraBd;
  Ligacao outra;
};

// Builds a QStringList from Latin-1 literals, keeping the expected lists short.
QStringList L(std::initializer_list<const char*> nomes) {
  QStringList r;
  for (const char* n : nomes) r << QString::fromLatin1(n);
  return r;
}

}  // namespace

TEST_F(ColunasComunsTeste, ListsAndCommonColumns) {
  // Columns come back in table order; a table name in capitals still finds 'clientes'.
  EXPECT_EQ(ListarColunas(ligacao, QStringLiteral("CLIENTES")), L({"codcliente", "nome", "gestor", "so_destino"}));
  EXPECT_EQ(ListarColunas(outra, QStringLiteral("clientes")), L({"so_origem", "gestor", "codcliente", "nome"}));
  EXPECT_TRUE(ListarColunas(ligacao, QStringLiteral("nao_existe")).isEmpty());

  struct Caso {
    const char* descricao;
    Ligacao* l1;
    const char* t1;
    Ligacao* l2;
    const char* t2;
    const char* exclusoes;
    const char* esperado;
  };
  // For example, with exclusion 'AvencaID' the columns AvencaID, Avenca and ID are dropped because
  // each is part of that text. IDActo and valor remain, prefixed 'avencas.' because both tables
  // share that exact name.
  const Caso casos[] = {
      {"staging copy against its live table: no prefix, the staging column left out", &ligacao, "tmp_clientes",
       &ligacao, "clientes", "", "codcliente,nome,gestor"},
      {"same name in two databases: prefixed, in the first table's order, columns of only one side left out", &outra,
       "clientes", &ligacao, "clientes", "", "clientes.gestor,clientes.codcliente,clientes.nome"},
      {"the other way round", &ligacao, "clientes", &outra, "clientes", "",
       "clientes.codcliente,clientes.nome,clientes.gestor"},
      {"table names compared exactly for the prefix", &ligacao, "clientes", &outra, "CLIENTES", "",
       "codcliente,nome,gestor"},
      {"exclusion ID drops ID and keeps IDActo", &ligacao, "avencas", &outra, "avencas", "ID",
       "avencas.AvencaID,avencas.Avenca,avencas.IDActo,avencas.valor"},
      {"exclusion AvencaID drops AvencaID, Avenca and ID", &ligacao, "avencas", &outra, "avencas", "AvencaID",
       "avencas.IDActo,avencas.valor"},
      {"no table: empty list", &ligacao, "nao_existe", &outra, "clientes", "", ""},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(ColunasComuns(*c.l1, QString::fromLatin1(c.t1), *c.l2, QString::fromLatin1(c.t2),
                            QString::fromLatin1(c.exclusoes)),
              QString::fromLatin1(c.esperado))
        << c.descricao;
}

TEST(ColunasEmMemoria, ExactComparisonSubstringExclusionAndJoin) {
  EXPECT_TRUE(ContemTexto(L({"a", "Nome"}), QStringLiteral("Nome")));
  EXPECT_FALSE(ContemTexto(L({"a", "Nome"}), QStringLiteral("nome")));  // letter case counts
  EXPECT_FALSE(ContemTexto({}, QStringLiteral("a")));
  // Columns of the first list are kept only when the second holds the exact name, so 'Nome' is
  // lost to 'nome'. Excluding ID then drops 'ID', leaving IDActo and x.
  EXPECT_EQ(FiltrarColunas(L({"ID", "IDActo", "Nome", "x"}), L({"x", "nome", "IDActo", "ID"}), QStringLiteral("ID")),
            L({"IDActo", "x"}));
  EXPECT_EQ(JuntarLista(L({"a", "b", "c"}), QStringLiteral(";"), QStringLiteral("t.")), QStringLiteral("t.a,t.b,t.c"));
  // A null prefix gives the bare names; an empty list gives an empty text.
  EXPECT_EQ(JuntarLista(L({"a", "b"}), QStringLiteral(";"), QString()), QStringLiteral("a,b"));
  EXPECT_EQ(JuntarLista({}, QStringLiteral(","), QStringLiteral("t.")), QString());
}
