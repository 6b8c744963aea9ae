// The split builds the new database from the source's structure and only the rows it keeps;
// the result must be the same as the long way: a full copy of the database, then the
// original statements on the copy and on the source (manager names whole, bound), with the
// statements for the code tables that the original list left out, and the folder moves.
#include <QSqlQuery>

#include "separar_apoio.h"

namespace tabrivo::teste::separar {
namespace {

// Checks that the split gives the same result as doing the work by hand on a second copy of the
// installation. The test copies every table of longa into a new database, runs kNova there and
// kOrigem on longa's source, and moves each kept client's folder. It then compares both databases
// and both folder trees with what the split leaves on curta. kLista is the text put in place of
// each "(L)" in the statements: the two manager names quoted, with the hyphenated one kept whole.
const QString kLista = QStringLiteral("'Ana','Bruno-Silva'");

// The statements on the new database; "L" stands for the manager list.
const char* const kNova[] = {
    "create table tmp_clientes_s ( codcliente varchar(50) null,  Primary Key(codcliente) )",
    "create table tmp_processos_s ( codprocesso varchar(50) null,  codcliente varchar(50) null,  Primary Key(codprocesso) )",
    "insert into tmp_clientes_s (codcliente) select codcliente from clientes where gestor in (L)",
    "insert into tmp_processos_s (codcliente,codprocesso) select codcliente,codprocesso from processos where codcliente in ( select codcliente from tmp_clientes_s )",
    "delete from contas where codcliente  not  in (select codcliente from tmp_clientes_s)",
    // An agenda entry without client but with a process follows its process.
    "delete from agenda where (codcliente is null and codprocesso is null and not (responsavel in (L))) or (codcliente is null and codprocesso is not null and codprocesso not in (select codprocesso from tmp_processos_s)) or (codcliente is not null and codcliente not in (select codcliente from tmp_clientes_s))",
    "delete from planoslinhas where PlanoID in (select id from planos where codcliente not in (select codcliente from tmp_clientes_s))",
    "delete from planos where codcliente not in (select codcliente from tmp_clientes_s)",
    "delete from avencaslinhas where avencaid in (select avencaid from avencas where codcliente not in (select codcliente from tmp_clientes_s))",
    "delete from avencas where codcliente not in (select codcliente from tmp_clientes_s)",
    "delete from outros where codprocesso not in (select codprocesso from tmp_processos_s)",
    "delete from arqdoc where codcliente not in (select codcliente from tmp_clientes_s)",
    "delete from clientesassociados where codcliente not in (select codcliente from tmp_clientes_s)",
    "delete from configadvogados where nome not in (L)",
    "delete from contasc where codigo not in (select concat('C',codcliente) from tmp_clientes_s)",
    "delete from credoresinventario where codcredor in (select id from credores where codprocesso not in (select codprocesso from tmp_processos_s) )",
    "delete from credores where codprocesso not in (select codprocesso from tmp_processos_s)",
    // The rows whose client is not given follow their process.
    "delete from contas where codcliente is null and codprocesso not in (select codprocesso from tmp_processos_s)",
    "delete from planoslinhas where PlanoID in (select id from planos where codcliente is null and codprocesso not in (select codprocesso from tmp_processos_s))",
    "delete from planos where codcliente is null and codprocesso not in (select codprocesso from tmp_processos_s)",
    "delete from arqdoc where codcliente is null and codprocesso not in (select codprocesso from tmp_processos_s)",
    "delete from contasc where codigo is null and codprocesso not in (select codprocesso from tmp_processos_s)",
    // The code tables the original list left out.
    "delete from checklist where codcliente not in (select codcliente from tmp_clientes_s) or (codcliente is null and codprocesso not in (select codprocesso from tmp_processos_s))",
    "delete from ficheiros where codcliente not in (select codcliente from tmp_clientes_s) or (codcliente is null and codprocesso not in (select codprocesso from tmp_processos_s))",
    "delete from logs where codcliente not in (select codcliente from tmp_clientes_s) or (codcliente is null and codprocesso not in (select codprocesso from tmp_processos_s))",
    "delete from notificacoes where codcliente not in (select codcliente from tmp_clientes_s) or (codcliente is null and codprocesso not in (select codprocesso from tmp_processos_s))",
    "delete from clientescontactos where codcliente not in (select codcliente from tmp_clientes_s)",
    "delete from documentos where codcliente not in (select codcliente from tmp_clientes_s)",
    "delete from documentoslinhas where codprocesso not in (select codprocesso from tmp_processos_s)",
    "delete from documentosflinhas where codprocesso not in (select codprocesso from tmp_processos_s)",
    "delete from inventario where codprocesso not in (select codprocesso from tmp_processos_s)",
    "delete from negocios where codprocesso not in (select codprocesso from tmp_processos_s)",
    "delete from orgaosinsolvencia where codprocesso not in (select codprocesso from tmp_processos_s)",
    "delete from popups where (tabela = 'clientes' and chave not in (select codcliente from tmp_clientes_s)) or (tabela = 'processos' and chave not in (select codprocesso from tmp_processos_s))",
    "delete from processos where codprocesso not in (select codprocesso from tmp_processos_s)",
    "delete from clientes where codcliente not in (select codcliente from tmp_clientes_s)",
    "update contas,clientes set responsavel = clientes.gestor where contas.codcliente=clientes.codcliente and contas.responsavel not in (L)",
    "update agenda,clientes set responsavel = clientes.gestor where agenda.codcliente=clientes.codcliente and agenda.responsavel not in (L)",
    "update processos,clientes set responsavel = clientes.gestor where processos.codcliente=clientes.codcliente and processos.responsavel not in (L)",
    "update planos,clientes set responsavel = clientes.gestor where planos.codcliente=clientes.codcliente and planos.responsavel not in (L)",
    "update avencas,clientes set responsavel = clientes.gestor where avencas.codcliente=clientes.codcliente and avencas.responsavel not in (L)",
    "drop table tmp_clientes_s",
    "drop table tmp_processos_s",
};

// The statements on the source.
const char* const kOrigem[] = {
    "create table tmp_clientes_s ( codcliente varchar(50) null,  Primary Key(codcliente) )",
    "create table tmp_processos_s ( codprocesso varchar(50) null,  codcliente varchar(50) null,  Primary Key(codprocesso) )",
    "insert into tmp_clientes_s (codcliente) select codcliente from clientes where gestor in (L)",
    "insert into tmp_processos_s (codcliente,codprocesso) select codcliente,codprocesso from processos where codcliente in ( select codcliente from tmp_clientes_s )",
    "delete from contas where codcliente in (select codcliente from tmp_clientes_s)",
    "delete from agenda where not ((codcliente is null and codprocesso is null and not (responsavel in (L))) or (codcliente is null and codprocesso is not null and codprocesso not in (select codprocesso from tmp_processos_s)) or (codcliente is not null and codcliente not in (select codcliente from tmp_clientes_s)))",
    "delete from agenda where codcliente in (select codcliente from tmp_clientes_s)",
    "delete from planoslinhas where PlanoID in (select id from planos where codcliente in (select codcliente from tmp_clientes_s))",
    "delete from planos where codcliente in (select codcliente from tmp_clientes_s)",
    "delete from avencaslinhas where avencaid in (select avencaid from avencas where codcliente in (select codcliente from tmp_clientes_s))",
    "delete from avencas where codcliente in (select codcliente from tmp_clientes_s)",
    "delete from outros where codprocesso in (select codprocesso from tmp_processos_s)",
    "delete from arqdoc where codcliente in (select codcliente from tmp_clientes_s)",
    "delete from clientesassociados where codcliente in (select codcliente from tmp_clientes_s)",
    "delete from configadvogados where nome in (L)",
    "delete from contasc where codigo in (select concat('C',codcliente) from tmp_clientes_s)",
    "delete from credoresinventario where codcredor in (select id from credores where codprocesso in (select codprocesso from tmp_processos_s) )",
    "delete from credores where codprocesso in (select codprocesso from tmp_processos_s)",
    "delete from contas where codcliente is null and codprocesso in (select codprocesso from tmp_processos_s)",
    "delete from planoslinhas where PlanoID in (select id from planos where codcliente is null and codprocesso in (select codprocesso from tmp_processos_s))",
    "delete from planos where codcliente is null and codprocesso in (select codprocesso from tmp_processos_s)",
    "delete from arqdoc where codcliente is null and codprocesso in (select codprocesso from tmp_processos_s)",
    "delete from contasc where codigo is null and codprocesso in (select codprocesso from tmp_processos_s)",
    "delete from checklist where codcliente in (select codcliente from tmp_clientes_s) or (codcliente is null and codprocesso in (select codprocesso from tmp_processos_s))",
    "delete from ficheiros where codcliente in (select codcliente from tmp_clientes_s) or (codcliente is null and codprocesso in (select codprocesso from tmp_processos_s))",
    "delete from logs where codcliente in (select codcliente from tmp_clientes_s) or (codcliente is null and codprocesso in (select codprocesso from tmp_processos_s))",
    "delete from notificacoes where codcliente in (select codcliente from tmp_clientes_s) or (codcliente is null and codprocesso in (select codprocesso from tmp_processos_s))",
    "delete from clientescontactos where codcliente in (select codcliente from tmp_clientes_s)",
    "delete from documentos where codcliente in (select codcliente from tmp_clientes_s)",
    "delete from documentoslinhas where codprocesso in (select codprocesso from tmp_processos_s)",
    "delete from documentosflinhas where codprocesso in (select codprocesso from tmp_processos_s)",
    "delete from inventario where codprocesso in (select codprocesso from tmp_processos_s)",
    "delete from negocios where codprocesso in (select codprocesso from tmp_processos_s)",
    "delete from orgaosinsolvencia where codprocesso in (select codprocesso from tmp_processos_s)",
    "delete from popups where (tabela = 'clientes' and chave in (select codcliente from tmp_clientes_s)) or (tabela = 'processos' and chave in (select codprocesso from tmp_processos_s))",
    "delete from processos where codprocesso in (select codprocesso from tmp_processos_s)",
    "delete from clientes where codcliente in (select codcliente from tmp_clientes_s)",
    "update contas,clientes set responsavel = clientes.gestor  where contas.codcliente=clientes.codcliente and contas.responsavel in (L)",
    "update agenda,clientes set responsavel = clientes.gestor  where agenda.codcliente=clientes.codcliente and agenda.responsavel in (L)",
    "update processos,clientes set responsavel = clientes.gestor  where processos.codcliente=clientes.codcliente and processos.responsavel in (L)",
    "update planos,clientes set responsavel = clientes.gestor  where planos.codcliente=clientes.codcliente and planos.responsavel in (L)",
    "update avencas,clientes set responsavel = clientes.gestor where avencas.codcliente=clientes.codcliente and avencas.responsavel in (L)",
    "drop table tmp_clientes_s",
    "drop table tmp_processos_s",
};

// Runs each statement from inicio up to, but not including, fim, in array order, with every "(L)"
// replaced by kLista in parentheses. For example, "where gestor in (L)" becomes "where gestor in
// ('Ana','Bruno-Silva')". The order matters within a list: the temporary tables are created and
// filled first, every delete and update reads them, and they are dropped last.
void Instrucoes(Ligacao& l, const char* const* inicio, const char* const* fim) {
  for (auto s = inicio; s != fim; ++s) Executar(l, QString::fromUtf8(*s).replace(QStringLiteral("(L)"), "(" + kLista + ")"));
}

// Two copies are made, each under its own name: longa is cut by hand below and curta by the split
// under test. Neither side's changes touch what the other is compared with.
TEST_F(SepararTeste, IgualACopiaCompletaCortadaPelasInstrucoes) {
  Outra longa = NovaCopia(QStringLiteral("longa"));
  Outra curta = NovaCopia(QStringLiteral("curta"));
  // Every code table of the catalogue is cut by the statements above.
  for (const TabelaCodigos& t : CatalogoCodigos()) {
    // A table counts as named only when some kNova statement contains "from ", its name and a
    // trailing space. The space stops a name from matching as the prefix of a longer one: "from
    // contas " does not match inside "from contasc ". A catalogue table that kNova never cuts
    // fails here and its name is printed.
    bool nomeada = false;
    for (const char* s : kNova) nomeada = nomeada || QString::fromUtf8(s).contains(QStringLiteral("from ") + t.Nome() + ' ');
    EXPECT_TRUE(nomeada) << t.tabela;
  }

  // The long way: the whole database copied, then cut on both sides, then the folders.
  {
    // The database is created through a server connection opened without a database. It sits in
    // its own block, so that connection goes out of scope before the new database is opened on the
    // next line.
    Ligacao servidor = AbrirLigacao(DefinicoesServidor());
    Executar(servidor, QStringLiteral("create database ") + CitarNome(longa.p.bdNova));
  }
  Ligacao nova = AbrirLigacao(DefinicoesServidor(longa.p.bdNova));
  // Each table listed on the source is first recreated with "create table ... like" and then
  // filled with "insert ... select *". Both read across databases, with the source database's
  // quoted name as prefix. This gives the full copy that kNova then cuts down.
  for (const QString& t : numeracao::Tabelas(longa.i->ligacao)) {
    Executar(nova, QStringLiteral("create table %1 like %2.%1").arg(CitarNome(t), CitarNome(longa.i->bd)));
    Executar(nova, QStringLiteral("insert into %1 select * from %2.%1").arg(CitarNome(t), CitarNome(longa.i->bd)));
  }
  // Each list builds its own tmp_clientes_s and tmp_processos_s inside the database it runs on,
  // from that database's own clientes and processos. kOrigem mirrors kNova with "in" and "not in"
  // swapped. For agenda, it deletes the rows for which kNova's whole condition is false, so those
  // rows stay only in the new database.
  Instrucoes(nova, std::begin(kNova), std::end(kNova));
  // The closing updates in both lists give a row's responsavel back to its client's gestor when it
  // sits on the wrong side. In the new database that means outside the manager list; in the source
  // it means inside it.
  Instrucoes(longa.i->ligacao, std::begin(kOrigem), std::end(kOrigem));
  // The clients left in the new database decide which folders move. The folder named after each
  // code, directly under the source root, is renamed into the destination under the same name. A
  // client without such a folder is skipped. Renaming rather than copying leaves the source tree
  // without those folders, which is what the comparison at the end expects.
  QSqlQuery q = Executar(nova, QStringLiteral("select codcliente from clientes"));
  while (q.next()) {
    const QString c = q.value(0).toString();
    if (QFileInfo(longa.i->raiz + '/' + c).isDir())
      ASSERT_TRUE(QDir().rename(longa.i->raiz + '/' + c, longa.p.pastaDestino + '/' + c));
  }

  // The split under test runs on curta with a single Sim, the answer to its one confirmation. If
  // it does not finish, every message it showed is printed with the failure.
  InteracaoTeste i;
  i.respostas = {Resposta::Sim};
  ASSERT_TRUE(CorrerEm(curta, i).terminado) << i.Textos().join('\n').toStdString();
  // Differences are returned as text, and an empty string means equal. The new database of longa
  // is snapshot through the connection opened above; curta's is read by its name.
  EXPECT_EQ(numeracao::DiferencasFoto(FotoBaseDados(nova), FotoDe(curta.p.bdNova)), "");
  // The cut sources, the destination trees and the remaining source trees are then compared in the
  // same way. A row or folder handled differently by the split shows up in exactly one of these
  // three checks or the one above.
  EXPECT_EQ(numeracao::DiferencasFoto(FotoBaseDados(longa.i->ligacao), FotoBaseDados(curta.i->ligacao)), "");
  EXPECT_EQ(numeracao::DiferencasArvore(ArvorePastas(longa.p.pastaDestino), ArvorePastas(curta.p.pastaDestino)), "");
  EXPECT_EQ(numeracao::DiferencasArvore(ArvorePastas(longa.i->raiz), ArvorePastas(curta.i->raiz)), "");
}

}  // namespace
}  // namespace tabrivo::teste::separar
