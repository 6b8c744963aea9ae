// The installation's health check: a sound small installation, the same with one planted
// fault of each kind, the command line's formats and exit codes, and the window offscreen.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "cli/InstalacaoTeste.h"
#include "foundation/clsLigacaoBD.h"
#include "maintenance/PastasSemCliente.h"
#include "maintenance/frmVerificarInstalacao.h"
#include "numeracao_apoio.h"
#include "pastas_apoio.h"
#include "support/InteracaoTeste.h"
#include "support/Janelas.h"
#include "verificar_apoio.h"

namespace tabrivo::teste {
namespace {

// Each test starts from the sound installation that SetUp builds on top of PastasInstalacao's
// database and document root; Plantar adds one fault of each kind, and Correr runs the check
// against raiz through the shared interacao.
class Verificar : public PastasInstalacao {
 protected:
  void SetUp() override {
    // A fatal assertion in the base SetUp only returns from that function, so this check keeps the
    // rows below from being written into a fixture that did not finish.
    PastasInstalacao::SetUp();
    if (HasFatalFailure()) return;
    // Two clients in the new numbering (five and four digits), a process each, a row in
    // every kind of code column, a header with its lines, a document with its file.
    Sql("insert into configescritorio (TipoNumeracao, DigitosCodCliente, DigitosCodProcesso) values (1, 5, 4)");
    // The process codes below are their client's code, a dot and four digits, matching the widths
    // 5 and 4 just recorded in configescritorio.
    Cliente(QStringLiteral("00001"));
    Cliente(QStringLiteral("00002"));
    Processo(QStringLiteral("00001"), QStringLiteral("00001.0001"));
    Processo(QStringLiteral("00002"), QStringLiteral("00002.0001"));
    // Codes that the database takes as its clients' and processes' though their text differs
    // (a trailing blank, letter case) name them all the same.
    Sql("insert into agenda (codcliente, codprocesso) values ('00001', '00001.0001'), (null, null), ('00002', null), "
        "('00001 ', '00001.0001 ')");
    Sql("insert into logs (codcliente, codprocesso) values ('00002', '00002.0001')");
    // contasc.codigo is a C before a client's code, as Plantar's C00077 case shows; 'C00002 '
    // carries a trailing blank that must still name client 00002.
    Sql("insert into contasc (codigo, codprocesso) values ('C00001', '00001.0001'), ('C00002 ', '00002.0001')");
    // The 'outra' row names a table that is not checked; InstalacaoSaNadaEncontra expects no
    // finding, so it must not be reported.
    Sql("insert into popups (tabela, chave) values ('clientes', '00001'), ('Processos', '00002.0001 '), "
        "('outra', 'x')");
    // Header and line pairs for the three kinds: plan 1 with two lines, avenca 7 with one, credor
    // 3 with one; Plantar later adds a planoslinhas row whose PlanoID 99 has no header.
    Sql("insert into planos (id, codcliente, codprocesso) values (1, '00001', '00001.0001')");
    Sql("insert into planoslinhas (PlanoID) values (1), (1)");
    Sql("insert into avencas (AvencaID, codcliente) values (7, '00002')");
    Sql("insert into avencaslinhas (AvencaID) values (7)");
    Sql("insert into credores (id, codprocesso) values (3, '00002.0001')");
    Sql("insert into credoresinventario (codcredor) values (3)");
    // A code column in another character set is compared all the same.
    Sql("alter table ficheiros modify codcliente varchar(50) character set latin1 collate latin1_swedish_ci");
    Sql("insert into ficheiros (codcliente, codprocesso) values ('00001', '00001.0001')");
    Sql("insert into arqdoc (codcliente, codprocesso, caminho) values "
        "('00001', '00001.0001', 'Pendentes\\\\00001\\\\00001.0001\\\\Petição.pdf'), "
        "('00001', null, 'Arquivo\\\\00001\\\\fora.pdf')");
    // The file behind the first arqdoc row, with a non-ASCII name, so a sound run reports no
    // documento-sem-ficheiro for it.
    Ficheiro(raiz, QStringLiteral("00001/00001.0001/Petição.pdf"));
    ASSERT_TRUE(QDir().mkpath(raiz + QStringLiteral("/00001/GERAL")));
    ASSERT_TRUE(QDir().mkpath(raiz + QStringLiteral("/00002/00002.0001")));
  }

  // Takes UTF-8 so literals such as Petição reach the database intact.
  void Sql(const char* sql) { Executar(ligacao, QString::fromUtf8(sql)); }

  // Parameters are built afresh on each call; listarFicheiros asks for the unregistered files by
  // path, which UmaFalhaDeCadaTipoESoEssas reads from r.ficheirosSemRegisto.
  ResultadoVerificar Correr(bool listarFicheiros = false) {
    ParametrosVerificar p;
    p.raizDocumentos = raiz;
    p.listarFicheiros = listarFicheiros;
    return VerificarInstalacao(ligacao, interacao, p);
  }

  // Unlike AchadosVerificacao, keeps informational kinds, so ficheiros-sem-registo shows here; the
  // count goes through a second arg because the multi-argument overload takes strings only.
  static QStringList Linhas(const ResultadoVerificar& r) {
    QStringList l;
    for (const Achado& a : r.achados)
      l << QStringLiteral("%1|%2|%3|%4").arg(ChaveTipo(a.tipo), a.local, a.codigo).arg(a.quantidade);
    return l;
  }

  // One fault of each kind.
  void Plantar() {
    // Two identical rows make a single finding with count 2.
    Sql("insert into agenda (codcliente, codprocesso) values ('X9', null), ('X9', null)");
    // The client exists but the process does not, so only linha-sem-processo is expected.
    Sql("insert into logs (codcliente, codprocesso) values ('00001', '00009.0001')");
    Processo(QStringLiteral("00003"), QStringLiteral("00003.0001"));
    // Codes the database takes as the same (trailing blanks do not count) where the
    // product expects one record per code.
    Sql("alter table clientes drop primary key");
    Cliente(QStringLiteral("00002 "));
    Sql("insert into contasc (codigo, codprocesso) values ('C00077', '00001.0001')");
    Sql("insert into popups (tabela, chave) values ('processos', '00001.0099')");
    Sql("insert into planoslinhas (PlanoID) values (99)");
    // A document row for a file never written, reported under its folder Pendentes\00002 with code
    // 00002.
    Sql("insert into arqdoc (codcliente, codprocesso, caminho) values "
        "('00002', '00002.0001', 'Pendentes\\\\00002\\\\00002.0001\\\\falta.pdf')");
    // A file in a folder that is no client's yields both pasta-sem-cliente and the informational
    // ficheiros-sem-registo.
    Ficheiro(raiz, QStringLiteral("Antiga/leia.txt"));
    // A folder for 00002's process under client 00001; the expected finding carries count 0.
    ASSERT_TRUE(QDir().mkpath(raiz + QStringLiteral("/00001/00002.0001")));
    // The code .. gets no folder of its own and does not fit the five-digit numbering, so it
    // appears both in codigo-sem-pasta and in numeracao.
    Cliente(QStringLiteral(".."));
    // A notes key of twelve characters: a client code of thirteen cannot be renamed.
    Sql("alter table popups modify chave varchar(12)");
    Cliente(QStringLiteral("1000000000001"));
    // A renumbering mapping with one row not yet converted gives trabalho-por-terminar, and the
    // detail of the Antiga finding cites it as the reason the folder is kept.
    Sql("create table tmpcli (codcliente1 varchar(50), codcliente2 varchar(50), Convertido int default 0)");
    Sql("insert into tmpcli (codcliente1, codcliente2) values ('C2005.1', '0001')");
  }

  // Records progress, messages and texts, and can cancel the check after a given number of steps;
  // the window tests hand it to frmVerificarInstalacao too.
  InteracaoTeste interacao;
};

TEST_F(Verificar, InstalacaoSaNadaEncontra) {
  const ResultadoVerificar r = Correr();
  EXPECT_EQ(Linhas(r), QStringList());
  EXPECT_EQ(r.Problemas(), 0);
  EXPECT_FALSE(r.cancelado);
  // Progress is reported even when there is nothing to find.
  EXPECT_FALSE(interacao.progresso.isEmpty());
}

TEST_F(Verificar, UmaFalhaDeCadaTipoESoEssas) {
  Plantar();
  // Plantar's assertions only return from Plantar, so the test has to stop itself here.
  if (HasFatalFailure()) return;
  // Snapshots taken before the check, so the end can show that it changed nothing.
  const numeracao::Foto foto = numeracao::FotoBaseDados(ligacao);
  const numeracao::Arvore arvore = numeracao::ArvorePastas(raiz);

  const ResultadoVerificar r = Correr(true);
  const QStringList esperadas = {
      "linha-sem-cliente|agenda.codcliente|X9|2",
      "linha-sem-processo|logs.codprocesso|00009.0001|1",
      "processo-sem-cliente|processos.codcliente|00003|1",
      "conta-sem-cliente|contasc.codigo|C00077|1",
      "nota-sem-registo|popups.chave (processos)|00001.0099|1",
      "linha-sem-cabecalho|planoslinhas.PlanoID|99|1",
      "documento-sem-ficheiro|Pendentes\\00002|00002|1",
      "pasta-sem-cliente|Antiga|Antiga|1",
      "pasta-processo-noutro-cliente|00001/00002.0001|00002.0001|0",
      "codigo-sem-pasta|clientes.codcliente|..|1",
      "codigo-longo|clientes.codcliente|1000000000001|1",
      "trabalho-por-terminar|tmpcli|renumeração|1",
      "numeracao|configescritorio / clientes|..|1",
      "ficheiros-sem-registo|Antiga||1",
  };
  // The duplicate is taken out before the comparison, since its code depends on which spelling the
  // database returns for the group.
  QStringList achadas = Linhas(r);
  // The duplicate's code is whichever spelling the database shows for the group.
  const qsizetype d = achadas.indexOf(QStringLiteral("codigo-duplicado|clientes.codcliente|00002|2")) >= 0
                          ? achadas.indexOf(QStringLiteral("codigo-duplicado|clientes.codcliente|00002|2"))
                          : achadas.indexOf(QStringLiteral("codigo-duplicado|clientes.codcliente|00002 |2"));
  ASSERT_GE(d, 0) << achadas.join('\n').toStdString();
  achadas.removeAt(d);
  // Both lists are sorted because this test does not assert the check's order.
  QStringList a = achadas, e = esperadas;
  a.sort();
  e.sort();
  EXPECT_EQ(a, e) << achadas.join('\n').toStdString();
  // 14 expected lines hold 13 problems plus the informational file; adding the duplicate taken out
  // above gives 14 problems again.
  EXPECT_EQ(r.Problemas(), esperadas.size());  // the unregistered file is information only
  EXPECT_EQ(r.ficheirosSemRegisto, QStringList{QStringLiteral("Antiga/leia.txt")});

  for (const Achado& x : r.achados) {
    if (x.tipo == TipoAchado::PastaSemCliente) {  // kept while the renumbering is unfinished
      EXPECT_TRUE(x.detalhe.contains(kMotivoRenumeracao)) << x.detalhe.toStdString();
    }
    if (x.tipo == TipoAchado::PastaProcessoNoutroCliente) {
      EXPECT_EQ(x.detalhe, QStringLiteral("o processo é do cliente 00002"));
    }
  }

  // Nothing changed, in the database or the tree.
  EXPECT_EQ(numeracao::DiferencasFoto(foto, numeracao::FotoBaseDados(ligacao)), "");
  EXPECT_EQ(numeracao::DiferencasArvore(arvore, numeracao::ArvorePastas(raiz)), "");
}

TEST_F(Verificar, NumeracaoAntigaELarguras) {
  const struct {
    int tipo, digitosCliente, digitosProcesso;
    QStringList esperadas;
  } casos[] = {
      {1, 5, 4, {}},
      // Four-digit client codes recorded, five in use: every client is out.
      {1, 4, 4, {"numeracao|configescritorio / clientes|00001|2"}},
      {1, 5, 3, {"numeracao|configescritorio / processos|00001.0001|2"}},
      // The old numbering recorded, the new one in use.
      {0, 5, 4, {"numeracao|configescritorio / clientes|00001|2", "numeracao|configescritorio / processos|00001.0001|2"}},
  };
  for (const auto& c : casos) {
    // Encodes the case as one number, e.g. tipo 1 with widths 4 and 4 traces as 144.
    SCOPED_TRACE(c.tipo * 100 + c.digitosCliente * 10 + c.digitosProcesso);
    // Updates the single row SetUp inserted, so each case overwrites the previous one; a count of
    // 2 means both clients, or both processes, are out, and the code shown is the first.
    Executar(ligacao, QStringLiteral("update configescritorio set TipoNumeracao=?, DigitosCodCliente=?, DigitosCodProcesso=?"),
             {c.tipo, c.digitosCliente, c.digitosProcesso});
    EXPECT_EQ(Linhas(Correr()), c.esperadas);
  }
}

TEST_F(Verificar, ExecucoesPorTerminarComOQueContinuarFaria) {
  // A merge of clients that ended keeps its mapping, every row converted: nothing to tell.
  Sql("create table tmpclijc (codcliente1 varchar(50), codcliente2 varchar(50), convertido int default 0)");
  Sql("create table tmpprojc (codprocesso1 varchar(50), codprocesso2 varchar(50), convertido int default 0)");
  Sql("insert into tmpclijc values ('A', 'z1', 1)");
  EXPECT_EQ(Linhas(Correr()), QStringList());

  // Two unconverted process rows turn the pair of tables into one finding with count 2, and its
  // detail says that continuing converts the 2.
  Sql("insert into tmpprojc values ('A.1', 'z1.1', 0), ('A.2', 'z1.2', 0)");
  Sql("create table tmp_agenda like agenda");
  // A _novo table is reported with count 0, its detail quoting the suffix; tmpimportacao matches
  // no known kind and gets an empty description.
  Sql("create table tmp_compactar_clientes_novo (codcliente1 varchar(50), convertido int default 0)");
  Sql("create table tmpimportacao (x int)");
  const ResultadoVerificar r = Correr();
  // Compared without sorting, so the check's own order is part of what is asserted.
  EXPECT_EQ(Linhas(r), QStringList({"trabalho-por-terminar|tmp_agenda|junção de clientes|1",
                                    "trabalho-por-terminar|tmp_compactar_clientes_novo|compactação|0",
                                    "trabalho-por-terminar|tmpclijc, tmpprojc|junção de clientes|2",
                                    "trabalho-por-terminar|tmpimportacao||0"}));
  for (const Achado& a : r.achados) {
    if (a.local == QLatin1String("tmpclijc, tmpprojc")) {
      EXPECT_TRUE(a.detalhe.contains(QStringLiteral("converte os 2 clientes e processos"))) << a.detalhe.toStdString();
    }
    if (a.local.endsWith(QLatin1String("_novo"))) {
      EXPECT_TRUE(a.detalhe.contains(QStringLiteral("\"_novo\""))) << a.detalhe.toStdString();
    }
  }
}

TEST_F(Verificar, CancelarDeixaAListaIncompleta) {
  Plantar();
  if (HasFatalFailure()) return;
  // Cancelling after two steps leaves fewer findings than the 15 lines a full planted run gives.
  interacao.cancelarAoFimDe = 2;
  const ResultadoVerificar r = Correr();
  EXPECT_TRUE(r.cancelado);
  EXPECT_LT(r.achados.size(), 10u);
}

TEST_F(Verificar, SemPastaDeDocumentosEErro) {
  ParametrosVerificar p;
  p.raizDocumentos = raiz + QStringLiteral("/nao-existe");
  // A missing document root is an error thrown, not a finding.
  EXPECT_THROW(VerificarInstalacao(ligacao, interacao, p), ErroTabrivo);
}

// --- the command line --------------------------------------------------------------------

TEST_F(Verificar, LinhaDeComandoFormatosECodigosDeSaida) {
  InstalacaoTeste app;
  // Writes the connection settings so the admin process reaches the same database as the fixture.
  app.EscreverLigacao(definicoes);

  ResultadoProcesso r = app.CorrerAdmin({QStringLiteral("verificar")});
  EXPECT_EQ(r.codigo, 0) << Relatorio(r);
  // Exit code 0 only when nothing is found.
  EXPECT_TRUE(r.saida.contains(QStringLiteral("Nenhum problema encontrado."))) << Relatorio(r);

  // One problem and one unregistered file: exit code 1, and the file line has an empty code and
  // detail.
  Sql("insert into agenda (codcliente) values ('X9')");
  Ficheiro(raiz, QStringLiteral("00002/solto.txt"));

  r = app.CorrerAdmin({QStringLiteral("verificar"), QStringLiteral("--formato"), QStringLiteral("tsv")});
  EXPECT_EQ(r.codigo, 1) << Relatorio(r);
  EXPECT_EQ(r.saida, QStringLiteral("tipo\tlocal\tcodigo\tquantidade\tdetalhe\n"
                                    "linha-sem-cliente\tagenda.codcliente\tX9\t1\t\n"
                                    "ficheiros-sem-registo\t00002\t\t1\t\n"))
      << Relatorio(r);

  // The option is accepted both as --formato=json and as two words; problemas counts 1 while
  // achados holds 2, the second flagged informacao.
  r = app.CorrerAdmin({QStringLiteral("verificar"), QStringLiteral("--formato=json"), QStringLiteral("--ficheiros")});
  EXPECT_EQ(r.codigo, 1) << Relatorio(r);
  const QJsonObject o = QJsonDocument::fromJson(r.saida.toUtf8()).object();
  EXPECT_EQ(o.value(QStringLiteral("problemas")).toInt(), 1) << Relatorio(r);
  const QJsonArray achados = o.value(QStringLiteral("achados")).toArray();
  ASSERT_EQ(achados.size(), 2) << Relatorio(r);
  EXPECT_EQ(achados[0].toObject().value(QStringLiteral("tipo")).toString(), QStringLiteral("linha-sem-cliente"));
  EXPECT_EQ(achados[0].toObject().value(QStringLiteral("codigo")).toString(), QStringLiteral("X9"));
  EXPECT_TRUE(achados[1].toObject().value(QStringLiteral("informacao")).toBool());
  EXPECT_EQ(o.value(QStringLiteral("ficheirosSemRegisto")).toArray().first().toString(),
            QStringLiteral("00002/solto.txt"));

  r = app.CorrerAdmin({QStringLiteral("verificar"), QStringLiteral("--formato"), QStringLiteral("texto")});
  EXPECT_EQ(r.codigo, 1) << Relatorio(r);
  EXPECT_TRUE(r.saida.startsWith(QStringLiteral("Problemas encontrados: 1\n"))) << Relatorio(r);
  EXPECT_TRUE(r.saida.contains(ExplicacaoTipo(TipoAchado::LinhaSemCliente))) << Relatorio(r);
  EXPECT_TRUE(r.saida.contains(QStringLiteral("  - 1 ficheiros em 1 pastas\n"))) << Relatorio(r);

  // Usage errors, before any login.
  for (const QStringList& args : {QStringList{QStringLiteral("verificar"), QStringLiteral("--formato"), QStringLiteral("xml")},
                                  QStringList{QStringLiteral("verificar"), QStringLiteral("a-mais")}}) {
    // Correr rather than CorrerAdmin: bad options must fail with code 2 before any login.
    r = app.Correr(args);
    EXPECT_EQ(r.codigo, 2) << Relatorio(r);
  }
}

// --- the window --------------------------------------------------------------------------

TEST_F(Verificar, JanelaMostraExplicaEGuarda) {
  Plantar();
  if (HasFatalFailure()) return;
  frmVerificarInstalacao janela(&interacao);
  janela.Init(definicoes);
  janela.show();
  EXPECT_EQ(janela.windowTitle(), QStringLiteral("Verificar Instalação"));
  // Saving is off until a result exists.
  EXPECT_FALSE(Controlo<QPushButton>(janela, "cmdGuardar")->isEnabled());
  // Resultado is set as soon as click returns, so the check ends inside the click.
  Controlo<QPushButton>(janela, "cmdVerificar")->click();
  ASSERT_NE(janela.Resultado(), nullptr) << interacao.Textos().join('\n').toStdString();

  auto* lista = Controlo<QTreeWidget>(janela, "lstAchados");
  // One top-level row per finding, informational ones included.
  ASSERT_EQ(lista->topLevelItemCount(), int(janela.Resultado()->achados.size()));
  EXPECT_EQ(Controlo<QLabel>(janela, "lblResumo")->text(),
            QStringLiteral("Problemas encontrados: %1").arg(janela.Resultado()->Problemas()));
  // Each kind's explanation beside the list for the row chosen.
  for (int i = 0; i < lista->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lista->topLevelItem(i);
    if (item->text(1) != QLatin1String("planoslinhas.PlanoID")) continue;
    // Choosing the row shows the kind's title in column 0 and its explanation in lblExplicacao.
    lista->setCurrentItem(item);
    EXPECT_EQ(item->text(0), TituloTipo(TipoAchado::LinhaSemCabecalho));
    EXPECT_EQ(Controlo<QLabel>(janela, "lblExplicacao")->text(), ExplicacaoTipo(TipoAchado::LinhaSemCabecalho));
  }
  EXPECT_TRUE(Controlo<QPushButton>(janela, "cmdGuardar")->isEnabled());

  QTemporaryDir destino;
  const QString json = destino.filePath(QStringLiteral("v.json")), tsv = destino.filePath(QStringLiteral("v.tsv"));
  // The extension picks the format; the saved bytes must equal AchadosJson and AchadosTsv for the
  // same result.
  ASSERT_TRUE(janela.Guardar(json));
  ASSERT_TRUE(janela.Guardar(tsv));
  EXPECT_EQ(numeracao::LerConteudo(json), AchadosJson(*janela.Resultado()).toUtf8());
  EXPECT_EQ(numeracao::LerConteudo(tsv), AchadosTsv(*janela.Resultado()).toUtf8());
  // A save into a missing folder returns false; the single message over the whole test shows that
  // the check and the two good saves showed none.
  EXPECT_FALSE(janela.Guardar(destino.filePath(QStringLiteral("nao/existe/v.txt"))));
  EXPECT_EQ(interacao.mensagens.size(), 1);
}

// "Cancelar" in the progress dialog stops the check at its next step; the window tells it.
TEST_F(Verificar, JanelaCancelarNoDialogoDeProgresso) {
  frmVerificarInstalacao janela(&interacao);
  janela.Init(definicoes);
  janela.show();
  // The check waits on clientes until the dialog's button has been pressed.
  Sql("lock tables clientes write");
  QTimer relogio;
  int vezes = 0;
  // Every 5 ms, looks for a visible progress dialog and clicks its button; setting vezes to 100000
  // makes that same tick pass 2000 and unlock; otherwise the lock goes after 2000 ticks, about ten
  // seconds.
  QObject::connect(&relogio, &QTimer::timeout, &janela, [&] {
    for (QProgressDialog* d : janela.findChildren<QProgressDialog*>())
      if (d->isVisible()) {
        QTest::mouseClick(d->findChild<QPushButton*>(), Qt::LeftButton);
        vezes = 100000;
      }
    if (++vezes > 2000) {  // at the latest after some seconds
      relogio.stop();
      Sql("unlock tables");
    }
  });
  relogio.start(5);
  // Returns only when the check has ended, so the timer's ticks happen inside this call.
  Controlo<QPushButton>(janela, "cmdVerificar")->click();
  relogio.stop();
  ASSERT_NE(janela.Resultado(), nullptr);
  EXPECT_TRUE(janela.Resultado()->cancelado);
  // The cancellation is the only text shown, and lblResumo reports it as well.
  EXPECT_EQ(interacao.Textos(), QStringList{QStringLiteral("Operação cancelada.")});
  EXPECT_TRUE(Controlo<QLabel>(janela, "lblResumo")->text().contains(QStringLiteral("cancelada")));
}

// The demo installation is sound but for the client folders it plants to show the tools.
class VerificarDemo : public numeracao::NumeracaoTeste {
 protected:
  // NumeracaoTeste gets false here; InstalacaoGerada below builds the demo installation.
  bool ComEsquema() const override { return false; }
};

TEST_F(VerificarDemo, SoAsPastasQueADemoPlanta) {
  numeracao::Instalacao& i = InstalacaoGerada(
      QStringLiteral("demo"), {QStringLiteral("--perfil"), QStringLiteral("demo"), QStringLiteral("--clientes"),
                               QStringLiteral("60"), QStringLiteral("--processos"), QStringLiteral("240"),
                               QStringLiteral("--dependentes"), QStringLiteral("2000")});
  // A demo of 60 clients, 240 processes and 2000 dependent rows yields only the three planted
  // folders; C2003.0 counts 2.
  EXPECT_EQ(AchadosVerificacao(i.ligacao, i.raiz),
            QStringList({"pasta-sem-cliente|C2003.0|C2003.0|2", "pasta-sem-cliente|D'Ávila|D'Ávila|1",
                         "pasta-sem-cliente|Documentos antigos|Documentos antigos|1"}));
}

// The check that the bulk tools' tests end with.
TEST_F(Verificar, AchadosNovosSoOsQueNaoHaviaAntes) {
  const QStringList antes = AchadosVerificacao(ligacao, raiz);
  Sql("insert into agenda (codcliente) values ('X9')");
  Ficheiro(raiz, QStringLiteral("C2005.1/a.txt"));
  const QStringList depois = AchadosVerificacao(ligacao, raiz);
  // C2005.1 is named as left behind, so its pasta-sem-cliente is skipped, and AchadosVerificacao
  // already drops the informational file; only the X9 row is new.
  EXPECT_EQ(AchadosNovos(antes, depois, {QStringLiteral("C2005.1")}), "linha-sem-cliente|agenda.codcliente|X9|1");
  // A list compared with itself yields the empty string.
  EXPECT_EQ(AchadosNovos(depois, depois), "");
}

}  // namespace
}  // namespace tabrivo::teste
