// Client compaction against the test server and a real document tree.
#include <QDirIterator>

#include "foundation/ErroTabrivo.h"
#include "juntar_apoio.h"
#include "maintenance/CatalogoCodigos.h"
#include "maintenance/CompactarClientes.h"
#include "maintenance/JuntarProcessos.h"
#include "support/InteracaoTeste.h"
#include "verificar_apoio.h"

namespace tabrivo::teste {
namespace {

using compactar::Anterior;
using compactar::JuntarDuplicados;

// Fixture on JuntarTeste whose helpers seed clients, processes, GERAL files and document rows,
// then run compactar::CompactarClientes. The InteracaoTeste is a member, so answers queued and
// cancel settings made in a test apply to every Correr call of that test, and the questions asked
// pile up across runs.
class Compactar : public JuntarTeste {
 protected:
  // Code and name are bound as query parameters, so a quote in the name, as in "Ana d'Almeida" or
  // "O'Neill", reaches the table as written without any escaping here.
  void ClienteNome(const QString& codigo, const QString& nome) {
    Executar(ligacao, QStringLiteral("insert into clientes (codcliente, nome) values (?, ?)"),
             {codigo, nome});
  }

  // A file under the client's GERAL folder, with a document row pointing at it.
  void Geral(const QString& cliente, const QString& ficheiro, const QString& conteudo) {
    // The file is written under raiz with forward slashes. The document row names the same file in
    // the backslash form under "Pendentes\", which is the form Caminhos compares.
    const QString p = raiz + QLatin1Char('/') + cliente + QStringLiteral("/GERAL");
    // mkpath also creates missing parents, so a client with no folder yet gets both the client
    // level and GERAL.
    ASSERT_TRUE(QDir().mkpath(p));
    QFile f(p + QLatin1Char('/') + ficheiro);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The content goes in as UTF-8 bytes and is read back through Conteudo by Arvore, which is
    // where expectations such as "=de 00002" come from.
    f.write(conteudo.toUtf8());
    // An empty process code makes this a client-only row; Caminhos shows it as "cliente||caminho".
    Documento(cliente, QString(),
              QStringLiteral("Pendentes\\") + cliente + QStringLiteral("\\GERAL\\") + ficheiro);
  }

  // The defaults are no merging by name and no folder moves. The document root comes from the
  // fixture folder, and a test can overwrite it afterwards, as the missing-root test does.
  compactar::ParametrosCompactar Par(JuntarDuplicados juntar = JuntarDuplicados::Nao, bool pastas = false) {
    compactar::ParametrosCompactar p;
    p.juntar = juntar;
    p.moverPastas = pastas;
    p.raizDocumentos = SistemaFicheiros::RaizDocumentos(pasta->path());
    return p;
  }

  // Each run gets a new SistemaFicheiros, but every run shares the fixture's interacao, the one
  // holding the queued respostas.
  compactar::ResultadoCompactar Correr(const compactar::ParametrosCompactar& p) {
    SistemaFicheiros fs;
    return compactar::CompactarClientes(ligacao, fs, interacao, p);
  }

  // Every file under the document root, relative, with its content.
  QStringList Arvore() {
    // Only files are listed, so a folder emptied by a move does not appear in any expected tree.
    QStringList r;
    QDirIterator it(raiz, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString f = it.next();
      // Each entry is "relative/path=content", so both a file's place and which client's file it
      // is can be checked.
      r << QDir(raiz).relativeFilePath(f) + QLatin1Char('=') + Conteudo(f);
    }
    // Sorting makes the comparison independent of the order in which directories are iterated.
    r.sort();
    return r;
  }

  QStringList Clientes() {
    return Linhas(QStringLiteral("select codcliente, nome from clientes order by 1"));
  }
  QStringList TodosProcessos() {
    return Linhas(QStringLiteral("select codprocesso, codcliente from processos order by 1"));
  }
  // ifnull turns a missing process into an empty field, and rows are ordered by path (the third
  // column).
  QStringList Caminhos() {
    return Linhas(
        QStringLiteral("select codcliente, ifnull(codprocesso,''), caminho from arqdoc order by 3"));
  }

  // 00001, 00003 and 00007 with processes, a suffixed code and rows that follow them.
  void TresClientes() {
    // There are gaps at 00002 and at 00004 to 00006, so 00003 should become 00002 and 00007 should
    // become 00003.
    Cliente(QStringLiteral("00001"));
    Cliente(QStringLiteral("00003"));
    Cliente(QStringLiteral("00007"));
    Processos(QStringLiteral("00001"), {"00001.0001"});
    // "00003.0005 A" is a suffixed code. It must keep the number given to its base, 00003.0005.
    Processos(QStringLiteral("00003"), {"00003.0002", "00003.0005", "00003.0005 A"});
    Processos(QStringLiteral("00007"), {"00007.0001", "00007.0009"});
    // contas and planos each get one row on 00007.0009. Those rows must end on 00003.0002 once
    // 00007's processes 0001 and 0009 are renumbered 0001 and 0002.
    for (const char* t : {"contas", "planos"})
      Executar(ligacao,
               QStringLiteral("insert into %1 (codcliente, codprocesso) values ('00007', '00007.0009')")
                   .arg(QString::fromLatin1(t)));
  }

  InteracaoTeste interacao;
};

// Traced from TresClientes: 00001 keeps 00001.0001. 00003's 0002, 0005 and "0005 A" become
// 00002.0001, 0002 and 0002A, with the space dropped. 00007's 0001 and 0009 become 00003.0001 and
// 0002.
const QStringList kTresClientesFim = {"00001.0001|00001",  "00002.0001|00002", "00002.0002|00002",
                                      "00002.0002A|00002", "00003.0001|00003", "00003.0002|00003"};

TEST_F(Compactar, GapsCloseInCodeOrderAndOldCodesKeptOnlyWhenAColumnIsChosen) {
  struct Caso {
    const char* campo;
    QStringList clientesCampo;
    QStringList processosCampo;
  };
  // Only "campo6" names a real column, so only that case stores old codes. 00001 and 00001.0001
  // keep their codes, so their campo6 stays NULL. The two other cases must leave every campo6
  // NULL.
  const Caso casos[] = {
      {"campo6",
       {"00001|NULL", "00002|00003", "00003|00007"},
       {"00001.0001|NULL", "00002.0001|00003.0002", "00002.0002|00003.0005", "00002.0002A|00003.0005 A",
        "00003.0001|00007.0001", "00003.0002|00007.0009"}},
      {"<Escolher>", {"00001|NULL", "00002|NULL", "00003|NULL"}, {}},
      {"", {"00001|NULL", "00002|NULL", "00003|NULL"}, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.campo);
    // Every table that TresClientes fills is emptied, so each case starts from the same three
    // clients.
    Executar(ligacao, QStringLiteral("delete from clientes"));
    Executar(ligacao, QStringLiteral("delete from processos"));
    Executar(ligacao, QStringLiteral("delete from contas"));
    Executar(ligacao, QStringLiteral("delete from planos"));
    TresClientes();
    auto p = Par();
    // The same choice is used for clients and for processes.
    p.campoClientes = p.campoProcessos = QString::fromLatin1(c.campo);
    const auto r = Correr(p);
    EXPECT_FALSE(r.cancelado);
    EXPECT_EQ(TodosProcessos(), kTresClientesFim);
    EXPECT_EQ(Linhas(QStringLiteral("select codcliente, campo6 from clientes order by 1")), c.clientesCampo);
    QStringList processosCampo =
        Linhas(QStringLiteral("select codprocesso, campo6 from processos order by 1"));
    // An empty expectation means the process codes are still checked, but only for NULL in campo6.
    if (c.processosCampo.isEmpty())
      for (const QString& l : processosCampo)
        EXPECT_TRUE(l.endsWith(QStringLiteral("|NULL"))) << l.toStdString();
    else
      EXPECT_EQ(processosCampo, c.processosCampo);
    // These rows named 00007.0009. They must follow both the client and the process renumbering,
    // to 00003.0002.
    EXPECT_EQ(Linhas(QStringLiteral("select codcliente, codprocesso from contas")),
              QStringList{"00003|00003.0002"});
    EXPECT_EQ(Linhas(QStringLiteral("select codcliente, codprocesso from planos")),
              QStringList{"00003|00003.0002"});
    // A finished run drops its plan table, so the next case cannot be taken for a continuation.
    EXPECT_FALSE(ExisteTabela(ligacao, QStringLiteral("tmp_compactar_clientes")));
  }
  // The progress file of the application folder holds the dated lines.
  const QString log = Conteudo(pasta->filePath(QStringLiteral("tabrivo_compactacao.log")));
  // The "]:" matches the end of the date prefix that each log line carries.
  EXPECT_TRUE(log.contains(QStringLiteral("]: Mover cliente 00007 para 00003"))) << log.toStdString();
}

TEST_F(Compactar, SameNameClientsMergeIntoTheFirstOrTheLastEvenWithAQuoteInTheName) {
  struct Caso {
    JuntarDuplicados juntar;
    QStringList clientes;
    QStringList processos;  // new code | old code
  };
  // With Primeira, 00004 survives and 00009's processes are numbered after its own: 0001 goes to
  // 00002.0002 and 0002 to 00002.0003. With Ultima, 00009's processes come first and 00004.0001
  // becomes 00002.0003. In both cases "Outro" moves from 00002 to 00001.
  const Caso casos[] = {
      {JuntarDuplicados::Primeira,
       {"00001|Outro", "00002|Ana d'Almeida"},
       {"00001.0001|00002.0001", "00002.0001|00004.0001", "00002.0002|00009.0001", "00002.0003|00009.0002"}},
      {JuntarDuplicados::Ultima,
       {"00001|Outro", "00002|Ana d'Almeida"},
       {"00001.0001|00002.0001", "00002.0001|00009.0001", "00002.0002|00009.0002", "00002.0003|00004.0001"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.juntar));
    Executar(ligacao, QStringLiteral("delete from clientes"));
    Executar(ligacao, QStringLiteral("delete from processos"));
    ClienteNome(QStringLiteral("00002"), QStringLiteral("Outro"));
    ClienteNome(QStringLiteral("00004"), QStringLiteral("Ana d'Almeida"));
    ClienteNome(QStringLiteral("00009"), QStringLiteral("Ana d'Almeida"));
    Processos(QStringLiteral("00002"), {"00002.0001"});
    Processos(QStringLiteral("00004"), {"00004.0001"});
    Processos(QStringLiteral("00009"), {"00009.0001", "00009.0002"});
    // campo5 remembers each process's first code.
    Executar(ligacao, QStringLiteral("update processos set campo5=codprocesso"));
    Correr(Par(c.juntar));
    EXPECT_EQ(Clientes(), c.clientes);
    EXPECT_EQ(Linhas(QStringLiteral("select codprocesso, campo5 from processos order by 1")), c.processos);
  }
}

TEST_F(Compactar, FoldersMoveOnlyWhenAskedAndGeralNeverReachesAnotherClient) {
  // 00002 moves down to 00001, then 00003 onto 00002: 00002's documents must not stay
  // behind for 00003 to inherit.
  for (const char* c : {"00002", "00003"}) Cliente(QString::fromLatin1(c));
  // 00003 has a process with its own folder and document, plus a GERAL file. 00002 has only a
  // GERAL file.
  Processos(QStringLiteral("00003"), {"00003.0004"});
  Geral(QStringLiteral("00002"), QStringLiteral("segredo.txt"), QStringLiteral("de 00002"));
  Geral(QStringLiteral("00003"), QStringLiteral("carta.txt"), QStringLiteral("de 00003"));
  PastaProcesso(QStringLiteral("00003"), QStringLiteral("00003.0004"));
  Documento(QStringLiteral("00003"), QStringLiteral("00003.0004"),
            QStringLiteral("Pendentes\\00003\\00003.0004\\doc.txt"));

  const QStringList arvoreAntes = Arvore();
  const QStringList caminhosAntes = Caminhos();
  {
    SCOPED_TRACE("sem pastas");
    // A copy of the data to run once without and once with folders.
    Executar(ligacao, QStringLiteral("create table copia_clientes as select * from clientes"));
    Executar(ligacao, QStringLiteral("create table copia_processos as select * from processos"));
    Executar(ligacao, QStringLiteral("create table copia_arqdoc as select * from arqdoc"));
    // 00002's folder would stay under the code that 00003 receives: said, and asked first.
    interacao.respostas = {Resposta::Nao};
    EXPECT_TRUE(Correr(Par()).desistiu);
    EXPECT_EQ(Caminhos(), caminhosAntes);
    ASSERT_EQ(interacao.perguntas.size(), 1);
    EXPECT_TRUE(interacao.perguntas[0].startsWith(QStringLiteral("Sem \"Move pastas\", 1 pasta(s) de documentos")))
        << interacao.perguntas[0].toStdString();
    interacao.respostas = {Resposta::Sim};
    // With "yes", files stay where they are while rows are recoded: 00002 becomes 00001, 00003
    // becomes 00002 and 00003.0004 becomes 00002.0001. The paths still point at the old folders.
    Correr(Par());
    EXPECT_EQ(Arvore(), arvoreAntes);
    EXPECT_EQ(Caminhos(), (QStringList{"00001||Pendentes\\00002\\GERAL\\segredo.txt",
                                       "00002|00002.0001|Pendentes\\00003\\00003.0004\\doc.txt",
                                       "00002||Pendentes\\00003\\GERAL\\carta.txt"}));
    // Restore every table the first run changed from its copy, so the run with folders sees the
    // original codes.
    for (const char* t : {"clientes", "processos", "arqdoc"}) {
      const QString tabela = QString::fromLatin1(t);
      Executar(ligacao, QStringLiteral("delete from ") + tabela);
      Executar(ligacao, QStringLiteral("insert into %1 select * from copia_%1").arg(tabela));
    }
    ASSERT_EQ(Caminhos(), caminhosAntes);
  }
  SCOPED_TRACE("com pastas");
  Correr(Par(JuntarDuplicados::Nao, true));
  // 00002's GERAL folder went to 00001 before 00003's files took 00002, so "segredo.txt" never
  // sits under the code that 00003 receives.
  EXPECT_EQ(Arvore(), (QStringList{"00001/GERAL/segredo.txt=de 00002", "00002/00002.0001/doc.txt=00003.0004",
                                   "00002/GERAL/carta.txt=de 00003"}));
  // Each path is rewritten to the folder its file now lives in.
  EXPECT_EQ(Caminhos(), (QStringList{"00001||Pendentes\\00001\\GERAL\\segredo.txt",
                                     "00002|00002.0001|Pendentes\\00002\\00002.0001\\doc.txt",
                                     "00002||Pendentes\\00002\\GERAL\\carta.txt"}));
}

TEST_F(Compactar, MergingSameNameClientsJoinsTheirGeralFoldersKeepingEveryDocument) {
  ClienteNome(QStringLiteral("00001"), QStringLiteral("O'Neill"));
  ClienteNome(QStringLiteral("00005"), QStringLiteral("O'Neill"));
  Geral(QStringLiteral("00001"), QStringLiteral("a.txt"), QStringLiteral("a de 00001"));
  Geral(QStringLiteral("00005"), QStringLiteral("a.txt"), QStringLiteral("a de 00005"));
  Geral(QStringLiteral("00005"), QStringLiteral("b.txt"), QStringLiteral("b de 00005"));
  Correr(Par(JuntarDuplicados::Primeira, true));
  EXPECT_EQ(Clientes(), QStringList{"00001|O'Neill"});
  // Both clients had a.txt. The merged client's copy gets its old code before the extension, "a
  // (00005).txt", and 00001's a.txt keeps its name.
  EXPECT_EQ(Arvore(), (QStringList{"00001/GERAL/a (00005).txt=a de 00005", "00001/GERAL/a.txt=a de 00001",
                                   "00001/GERAL/b.txt=b de 00005"}));
  EXPECT_EQ(Caminhos(),
            (QStringList{"00001||Pendentes\\00001\\GERAL\\a (00005).txt",
                         "00001||Pendentes\\00001\\GERAL\\a.txt", "00001||Pendentes\\00001\\GERAL\\b.txt"}));
}

TEST_F(Compactar, CancelledRunContinuedEndsLikeAnUninterruptedOne) {
  TresClientes();
  PastaProcesso(QStringLiteral("00007"), QStringLiteral("00007.0009"));
  interacao.cancelarAoFimDe = 3;  // somewhere inside the first clients
  const auto primeiro = Correr(Par(JuntarDuplicados::Nao, true));
  // A cancelled run keeps tmp_compactar_clientes so that a later run can continue. The processes
  // are left only partly renumbered.
  ASSERT_TRUE(primeiro.cancelado);
  EXPECT_TRUE(ExisteTabela(ligacao, QStringLiteral("tmp_compactar_clientes")));
  EXPECT_NE(TodosProcessos(), kTresClientesFim);

  // Clear the cancel state, otherwise the next run would stop at once or stop again after three
  // reports.
  interacao.cancelado = false;
  interacao.cancelarAoFimDe = -1;
  // The question about the earlier run left unanswered changes nothing.
  const QStringList interrompido = TodosProcessos();
  EXPECT_TRUE(Correr(Par(JuntarDuplicados::Nao, true)).desistiu);
  EXPECT_EQ(TodosProcessos(), interrompido);

  interacao.respostas = {Resposta::Sim};
  // Answering "yes" to the same question continues the plan. perguntas then holds two entries: the
  // one left unanswered and this one.
  const auto segundo = Correr(Par(JuntarDuplicados::Nao, true));
  EXPECT_FALSE(segundo.cancelado);
  EXPECT_EQ(interacao.perguntas, QStringList(2, QStringLiteral("Deseja continuar a compactação anterior?")));
  EXPECT_EQ(TodosProcessos(), kTresClientesFim);
  EXPECT_EQ(Linhas(QStringLiteral("select codcliente from clientes order by 1")),
            (QStringList{"00001", "00002", "00003"}));
  // The only file is the process folder's, moved from 00007/00007.0009 to 00003/00003.0002.
  EXPECT_EQ(Arvore(), QStringList{"00003/00003.0002/doc.txt=00007.0009"});
  EXPECT_FALSE(ExisteTabela(ligacao, QStringLiteral("tmp_compactar_clientes")));
}

TEST_F(Compactar, PlanWithTheDatabaseDoneCanOnlyBeContinued) {
  TresClientes();
  PastaProcesso(QStringLiteral("00007"), QStringLiteral("00007.0009"));
  Documento(QStringLiteral("00007"), QStringLiteral("00007.0009"),
            QStringLiteral("Pendentes\\00007\\00007.0009\\doc.txt"));
  // Three reports of the plan, one per table of the database pass and its end, then the
  // first clients'.
  interacao.cancelarAoFimDe = 3 + 23 + 1 + 2;
  // Cancelling after 29 reports falls past the database pass, so the 'bd' step of
  // tmp_compactar_estado is marked 1 while no folder has moved yet.
  ASSERT_TRUE(Correr(Par(JuntarDuplicados::Nao, true)).cancelado);
  ASSERT_EQ(ObterTotal(ligacao, QStringLiteral("feito"), QStringLiteral("tmp_compactar_estado"),
                       QStringLiteral("passo = 'bd'"))
                .toInt(),
            1);
  // The rows already carry their final codes, but the file below is still under 00007.
  EXPECT_EQ(TodosProcessos(), kTresClientesFim);
  const QStringList arvore = Arvore();
  EXPECT_EQ(arvore, QStringList{"00007/00007.0009/doc.txt=00007.0009"});

  // Dropping the plan now would lose the way to the folders still under the old codes.
  interacao.cancelado = false;
  interacao.cancelarAoFimDe = -1;
  interacao.respostas = {Resposta::Nao};
  // Here "no" does not drop the plan. The run gives up, tells the user through a text to continue,
  // and leaves the tree as it was.
  EXPECT_TRUE(Correr(Par(JuntarDuplicados::Nao, true)).desistiu);
  ASSERT_EQ(interacao.Textos().size(), 1);
  EXPECT_TRUE(interacao.Textos()[0].endsWith(QStringLiteral("Continue a compactação para a terminar.")));
  EXPECT_EQ(Arvore(), arvore);

  interacao.respostas = {Resposta::Sim};
  EXPECT_FALSE(Correr(Par()).cancelado);  // the plan's own choice: its folders move
  // The continuation moves the folder even though Par() asks for no moves, and rewrites the path
  // to match.
  EXPECT_EQ(Arvore(), QStringList{"00003/00003.0002/doc.txt=00007.0009"});
  EXPECT_EQ(Caminhos(), QStringList{"00003|00003.0002|Pendentes\\00003\\00003.0002\\doc.txt"});
  EXPECT_FALSE(ExisteTabela(ligacao, QStringLiteral("tmp_compactar_clientes")));
}

// Every table of the catalogue follows its client and process, and so do the notes and the
// client's account: rows left on an old code would belong to the client or process that
// gets it next.
TEST_F(Compactar, EveryTableWithACodeAndTheNotesFollow) {
  // One row per code table (clientes, processos and the notes are written apart).
  std::vector<const TabelaCodigos*> tabelas;
  // Clients, processes and tables with note columns are written apart. Every other catalogue table
  // gets one row.
  for (const TabelaCodigos& t : CatalogoCodigos())
    if (t.Nome() != QLatin1String("clientes") && t.Nome() != QLatin1String("processos") && !t.Tem(TipoCodigo::Nota))
      tabelas.push_back(&t);
  // Values come out in the catalogue's column order, matching colunas: the client code, the
  // process code, "C" plus the client for accounts, and a path outside Pendentes.
  auto valores = [](const TabelaCodigos& t, const QString& cliente, const QString& processo) {
    QStringList r;
    for (const ColunaCodigo& c : t.colunas) {
      if (c.tipo == TipoCodigo::Cliente) r << cliente;
      if (c.tipo == TipoCodigo::Processo) r << processo;
      if (c.tipo == TipoCodigo::Conta) r << QLatin1Char('C') + cliente;
      if (c.tipo == TipoCodigo::Caminho) r << QStringLiteral("outro\\sitio.pdf");  // not under Pendentes
    }
    return r;
  };
  // The column names are joined in the same order as valores, so each placeholder lines up with
  // its value.
  auto colunas = [](const TabelaCodigos& t) {
    QStringList r;
    for (const ColunaCodigo& c : t.colunas) r << QString::fromLatin1(c.campo);
    return r.join(QLatin1Char(','));
  };
  // The first pass lets the run build its own plan. The second pass gives it a ready table in the
  // earlier format, continued after a "yes".
  for (const bool planoAntigo : {false, true}) {
    SCOPED_TRACE(planoAntigo ? "plano de uma versão anterior" : "plano novo");
    for (const TabelaCodigos& t : CatalogoCodigos()) Executar(ligacao, QStringLiteral("delete from ") + t.Nome());
    // The expected result is 00004 becoming 00002, and 00004.0003 becoming 00002.0001.
    Cliente(QStringLiteral("00001"));
    Cliente(QStringLiteral("00004"));
    Processos(QStringLiteral("00004"), {"00004.0003"});
    for (const TabelaCodigos* t : tabelas) {
      const QStringList v = valores(*t, QStringLiteral("00004"), QStringLiteral("00004.0003"));
      QVariantList b;
      for (const QString& s : v) b << s;
      // One placeholder per value: for three values, "?," repeated twice plus "?" gives "?,?,?".
      Executar(ligacao,
               QStringLiteral("insert into %1 (%2) values (%3)")
                   .arg(t->Nome(), colunas(*t), QStringLiteral("?,").repeated(v.size() - 1) + QLatin1Char('?')),
               b);
    }
    // An account of another client that reads like a code stays.
    Executar(ligacao, QStringLiteral("insert into contasc (codigo) values ('X00004')"));
    // Popup rows keyed to 'clientes' or 'processos' follow the codes. The 'outra' row keeps 00004.
    Executar(ligacao, QStringLiteral("insert into popups (tabela, chave) values ('clientes', '00004'), "
                                     "('processos', '00004.0003'), ('outra', '00004')"));
    if (planoAntigo) {
      // The old-format plan maps 00001 to itself and 00004 to 00002, with convertido left at its
      // default 0.
      Executar(ligacao,
               QStringLiteral("create table tmp_compactar_clientes (codcliente1 varchar(50) default '', "
                              "codcliente2 varchar(50) default '', convertido int default 0)"));
      Executar(ligacao, QStringLiteral("insert into tmp_compactar_clientes (codcliente1, codcliente2) values "
                                       "('00001', '00001'), ('00004', '00002')"));
      interacao.respostas = {Resposta::Sim};
    }
    // The root must exist so the verification before and after looks at the same tree.
    ASSERT_TRUE(QDir().mkpath(raiz));
    const QStringList achados = AchadosVerificacao(ligacao, raiz);
    EXPECT_FALSE(Correr(Par()).cancelado);
    EXPECT_EQ(AchadosNovos(achados, AchadosVerificacao(ligacao, raiz)), "");
    for (const TabelaCodigos* t : tabelas) {
      // Each table must hold its row recoded to 00002 and 00002.0001. Tables with an account
      // column must also keep the X00004 row, with NULL in their other columns.
      QStringList esperadas{valores(*t, QStringLiteral("00002"), QStringLiteral("00002.0001")).join('|')};
      if (t->Tem(TipoCodigo::Conta)) {
        QStringList outra;
        for (const ColunaCodigo& k : t->colunas)
          outra << (k.tipo == TipoCodigo::Conta ? QStringLiteral("X00004") : QStringLiteral("NULL"));
        esperadas << outra.join('|');
      }
      QStringList lidas = Linhas(QStringLiteral("select %1 from %2").arg(colunas(*t), t->Nome()));
      lidas.sort();
      esperadas.sort();
      EXPECT_EQ(lidas, esperadas) << t->tabela;
    }
    EXPECT_EQ(Linhas(QStringLiteral("select tabela, chave from popups order by 1")),
              (QStringList{"clientes|00002", "outra|00004", "processos|00002.0001"}));
  }
}

// After a renumbering to other widths, the compaction and the process merge number codes
// with the office's digits, so every code keeps one width.
TEST_F(Compactar, OfficeDigitsNumberTheCodes) {
  // Office numbering of four client digits and three process digits, narrower than the five and
  // four used elsewhere.
  Executar(ligacao, QStringLiteral("insert into configescritorio (TipoNumeracao, DigitosCodCliente, "
                                   "DigitosCodProcesso) values (1, 4, 3)"));
  Cliente(QStringLiteral("0001"));
  Cliente(QStringLiteral("0004"));
  Processos(QStringLiteral("0001"), {"0001.001"});
  Processos(QStringLiteral("0004"), {"0004.001", "0004.001 A", "0004.002"});
  // 0004 closes the gap to 0002 and its processes keep three digits. "0004.001 A" becomes
  // 0002.001A.
  EXPECT_FALSE(Correr(Par()).cancelado);
  EXPECT_EQ(TodosProcessos(),
            (QStringList{"0001.001|0001", "0002.001|0002", "0002.001A|0002", "0002.002|0002"}));

  juntar::ParametrosJuntarProcessos p;
  p.origem = QStringLiteral("0001");
  p.destino = QStringLiteral("0002");
  p.raizDocumentos = SistemaFicheiros::RaizDocumentos(pasta->path());
  SistemaFicheiros fs;
  // 0001's single process moves to 0002 and takes the next number after 002, written with three
  // digits: 0002.003.
  EXPECT_EQ(juntar::Processar(ligacao, fs, interacao, p).movidos, 1);
  EXPECT_EQ(Linhas(QStringLiteral("select codprocesso from processos where codcliente = '0002' order by 1")),
            (QStringList{"0002.001", "0002.001A", "0002.002", "0002.003"}));
}

// With "Move pastas", loose files and folders that no step names go with their client, and
// their document paths follow: the client that inherits the old code starts without them.
// A loose entry whose destination is taken is refused before anything changes.
TEST_F(Compactar, LooseEntriesMoveWithTheirClient) {
  auto EscreverFicheiro = [](const QString& caminho, const char* conteudo) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(caminho).absolutePath()));
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
  };
  for (const char* c : {"00001", "00003", "00004"}) Cliente(QString::fromLatin1(c));
  Processos(QStringLiteral("00003"), {"00003.0001"});
  PastaProcesso(QStringLiteral("00003"), QStringLiteral("00003.0001"));
  // These files are loose under the client folder: they belong to neither a process folder nor
  // GERAL.
  EscreverFicheiro(raiz + QStringLiteral("/00003/nota.txt"), "de 00003");
  EscreverFicheiro(raiz + QStringLiteral("/00003/antigo/velho.txt"), "de 00003");
  EscreverFicheiro(raiz + QStringLiteral("/00004/nota.txt"), "de 00004");
  Documento(QStringLiteral("00003"), QString(), QStringLiteral("Pendentes\\00003\\nota.txt"));
  Documento(QStringLiteral("00003"), QString(), QStringLiteral("Pendentes\\00003\\antigo\\velho.txt"));
  Documento(QStringLiteral("00004"), QString(), QStringLiteral("Pendentes\\00004\\nota.txt"));

  // A folder left by a client that is gone holds an entry of the same name: refused.
  EscreverFicheiro(raiz + QStringLiteral("/00002/nota.txt"), "de ninguém");
  const QStringList arvore = Arvore();
  const QStringList caminhos = Caminhos();
  // The refusal must come before any change: tree, paths and all three clients stay as they were.
  EXPECT_THROW(Correr(Par(JuntarDuplicados::Nao, true)), ErroTabrivo);
  EXPECT_EQ(Arvore(), arvore);
  EXPECT_EQ(Caminhos(), caminhos);
  EXPECT_EQ(Clientes().size(), 3);

  // With the blocking file gone, the same run succeeds.
  QFile::remove(raiz + QStringLiteral("/00002/nota.txt"));
  EXPECT_FALSE(Correr(Par(JuntarDuplicados::Nao, true)).cancelado);
  // 00003's loose file and folder move to 00002 along with its process folder, and 00004's
  // nota.txt moves to 00003.
  EXPECT_EQ(Arvore(), (QStringList{"00002/00002.0001/doc.txt=00003.0001", "00002/antigo/velho.txt=de 00003",
                                   "00002/nota.txt=de 00003", "00003/nota.txt=de 00004"}));
  EXPECT_EQ(Caminhos(), (QStringList{"00002||Pendentes\\00002\\antigo\\velho.txt", "00002||Pendentes\\00002\\nota.txt",
                                     "00003||Pendentes\\00003\\nota.txt"}));
}

// With folders to move, a document root that does not exist stops the run before anything
// changes: no tree is built under a mistyped path.
TEST_F(Compactar, AMissingDocumentRootStopsBeforeAnyChange) {
  TresClientes();
  const QStringList clientes = Clientes();
  auto p = Par(JuntarDuplicados::Nao, true);
  // A misspelled root: the run must throw and must not create that path.
  p.raizDocumentos = pasta->filePath(QStringLiteral("centrl/documentos/pendentes"));
  EXPECT_THROW(Correr(p), ErroTabrivo);
  EXPECT_EQ(Clientes(), clientes);
  EXPECT_FALSE(QFileInfo::exists(pasta->filePath(QStringLiteral("centrl"))));
  // The refusal comes before a plan table is written.
  EXPECT_FALSE(ExisteTabela(ligacao, QStringLiteral("tmp_compactar_clientes")));
}

TEST_F(Compactar, FailedBackupAsksAndNoChangesNothing) {
  TresClientes();
  // A copy of the connection settings pointing at port 1 makes the backup fail. It lives on the
  // stack for the whole run that p.copia points it at.
  clsLigacaoBD errada = definicoes;
  errada.setPorta(QStringLiteral("1"));
  auto p = Par();
  p.copia = &errada;
  interacao.respostas = {Resposta::Nao};
  const auto r = Correr(p);
  // "No" to carrying on without a backup makes the run give up, and the clients keep their gaps.
  EXPECT_TRUE(r.desistiu);
  ASSERT_EQ(interacao.perguntas.size(), 1);
  EXPECT_TRUE(interacao.perguntas[0].contains(QStringLiteral("Deseja continuar a compactação sem cópia?")));
  EXPECT_EQ(Linhas(QStringLiteral("select codcliente from clientes order by 1")),
            (QStringList{"00001", "00003", "00007"}));
}

TEST_F(Compactar, RefusesBeforeAnyChangeWhatWouldMixTwoClients) {
  struct Caso {
    const char* nome;
    QStringList clientes;
    const char* geralOrfao;  // a GERAL folder left by a client that no longer exists
  };
  // In the second case, 00003 would become 00002 and receive the GERAL folder that a vanished
  // 00002 left behind.
  const Caso casos[] = {
      // "000" would get 00001 while client 00001 still holds it.
      {"codigo ocupado", {"000", "00001"}, nullptr},
      {"pasta GERAL sem cliente", {"00001", "00003"}, "00002"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Executar(ligacao, QStringLiteral("delete from clientes"));
    // Each case rebuilds the tree from nothing, so the previous case's folders cannot make it
    // refuse.
    QDir(raiz).removeRecursively();
    for (const QString& codigo : c.clientes) {
      Cliente(codigo);
      Geral(codigo, QStringLiteral("doc.txt"), codigo);
    }
    if (c.geralOrfao)
      Geral(QString::fromLatin1(c.geralOrfao), QStringLiteral("velho.txt"), QStringLiteral("velho"));
    const QStringList arvore = Arvore();
    const QStringList caminhos = Caminhos();
    EXPECT_THROW(Correr(Par(JuntarDuplicados::Nao, true)), ErroTabrivo);
    EXPECT_EQ(Linhas(QStringLiteral("select codcliente from clientes order by 1")), c.clientes);
    EXPECT_EQ(Arvore(), arvore);
    EXPECT_EQ(Caminhos(), caminhos);
    EXPECT_FALSE(ExisteTabela(ligacao, QStringLiteral("tmp_compactar_clientes")));
    // arqdoc is not cleared with clientes at the top of the loop, so the next case would otherwise
    // start with these rows.
    Executar(ligacao, QStringLiteral("delete from arqdoc"));
  }
}

TEST_F(Compactar, SimulationListsThePlanAndChangesNothing) {
  ClienteNome(QStringLiteral("00002"), QStringLiteral("X"));
  ClienteNome(QStringLiteral("00004"), QStringLiteral("Y"));
  ClienteNome(QStringLiteral("00006"), QStringLiteral("X"));
  auto p = Par(JuntarDuplicados::Primeira);
  p.simular = true;
  const auto r = Correr(p);
  QStringList plano;
  for (const auto& l : r.plano) plano << l.antigo + QLatin1Char('>') + l.novo + (l.juntar ? "*" : "");
  // The merge line comes first: 00006 joins 00002, the first client named "X", and is marked *.
  // Then the renumbering follows, 00002 to 00001 and 00004 to 00002, while the clients table stays
  // as it was.
  EXPECT_EQ(plano, (QStringList{"00006>00002*", "00002>00001", "00004>00002"}));
  EXPECT_EQ(Clientes(), (QStringList{"00002|X", "00004|Y", "00006|X"}));
}

}  // namespace
}  // namespace tabrivo::teste
