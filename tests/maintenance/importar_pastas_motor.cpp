// The folder import engine against the test server and real folders.
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFileInfo>

#include <QRegularExpression>
#include <QSet>
#include <functional>

#include "foundation/ErroTabrivo.h"
#include "importar_pastas_apoio.h"

namespace tabrivo::teste {
namespace {

using importar::FicheirosSoltos;
using importar::Modo;

class ImportarPastasMotor : public ImportarPastasTeste {};

// Normal mode, loose files to the client, subfolder names as the opposing party.
TEST_F(ImportarPastasMotor, NormalAgarraSoltosAoClienteEGuardaParteContraria) {
  ArvoreAB();
  const QDateTime antiga = QDateTime::fromSecsSinceEpoch(978307200);  // 2001-01-01
  {
    QFile f(origem + QStringLiteral("/A/Contra 1/p1.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(antiga, QFileDevice::FileModificationTime));
  }
  const QStringList antes = Achados();
  const importar::ResultadoImportarProcessos r = Correr(Parametros());
  EXPECT_EQ(r.importados, 2);
  EXPECT_FALSE(r.cancelado);
  EXPECT_EQ(r.ficheiros, 5);
  EXPECT_EQ(Linhas(QStringLiteral("select codcliente, nome, gestor, iva, vh, tipocliente, historico from clientes "
                                  "order by 1")),
            (QStringList{"00001|A|Rui|23|0|C|0", "00002|B|Rui|23|0|C|0"}));
  EXPECT_EQ(Linhas(QStringLiteral("select codprocesso, codcliente, natureza, contraria, responsavel, departamento, "
                                  "iva, vh, terminado, campo1 from processos order by 1")),
            (QStringList{"00001.001|00001||Contra 1|Ana|Civil|23|0|0|NULL",
                         "00001.002|00001||Contra 2|Ana|Civil|23|0|0|NULL",
                         "00002.001|00002||Outra 1|Ana|Civil|23|0|0|NULL",
                         "00002.002|00002||Outra 2|Ana|Civil|23|0|0|NULL"}));
  EXPECT_EQ(Arvore(raiz), (QStringList{"00001/", "00001/00001.001/", "00001/00001.001/p1.txt", "00001/00001.002/",
                                       "00001/00001.002/fundo/", "00001/00001.002/fundo/p2.txt", "00001/GERAL/",
                                       "00001/GERAL/solto A.txt", "00002/", "00002/00002.001/",
                                       "00002/00002.001/q1.txt", "00002/00002.002/", "00002/GERAL/",
                                       "00002/GERAL/solto B.txt"}));
  EXPECT_EQ(Ler(raiz + QStringLiteral("/00001/00001.002/fundo/p2.txt")), "p2");
  EXPECT_EQ(QFileInfo(raiz + QStringLiteral("/00001/00001.001/p1.txt")).lastModified(), antiga);
  // The origin is left as it was; a finished run keeps no work table.
  EXPECT_TRUE(QFileInfo::exists(origem + QStringLiteral("/A/solto A.txt")));
  EXPECT_FALSE(ExisteTabela(ligacao, importar::kTabelaTrabalho));
  // Clients are copied a few at a time: each report names the latest client begun, and
  // neither it nor the counts ever go back.
  {
    static const QRegularExpression linha(QStringLiteral(
        "^Cliente ([12]) de 2: ([AB]) \\(0000[12]\\); copiados até aqui: ([0-5]) de 5 ficheiros, ([0-9]+) de 10 bytes$"));
    int cliente = 0, ficheiros = 0, bytes = 0;
    QSet<QString> vistos;
    for (const QString& l : interacao.progresso) {
      if (!l.startsWith(QLatin1String("Cliente "))) continue;
      const QRegularExpressionMatch m = linha.match(l);
      ASSERT_TRUE(m.hasMatch()) << l.toStdString();
      EXPECT_GE(m.captured(1).toInt(), cliente) << l.toStdString();
      EXPECT_GE(m.captured(3).toInt(), ficheiros) << l.toStdString();
      EXPECT_GE(m.captured(4).toInt(), bytes) << l.toStdString();
      cliente = m.captured(1).toInt();
      ficheiros = m.captured(3).toInt();
      bytes = m.captured(4).toInt();
      vistos.insert(m.captured(2));
    }
    EXPECT_EQ(vistos, (QSet<QString>{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_TRUE(interacao.progresso.contains(
        QStringLiteral("Clientes importados: 2 de 2; copiados 5 de 5 ficheiros, 10 de 10 bytes")));
  }
  EXPECT_EQ(AchadosNovos(antes, Achados()), "");
}

// "Criar Processo Novo": a "Diversos" process numbered first takes the loose files, even
// for a client folder that has none; "Não" leaves the opposing party empty.
TEST_F(ImportarPastasMotor, CriarProcessoNovoNumeradoPrimeiro) {
  ArvoreAB();
  ASSERT_TRUE(QDir().mkpath(origem + QStringLiteral("/C/So pasta")));
  importar::ParametrosImportarProcessos p = Parametros();
  p.ficheirosSoltos = FicheirosSoltos::CriarProcessoNovo;
  p.parteContraria = false;
  p.singular = true;
  const QStringList antes = Achados();
  Correr(p);
  EXPECT_EQ(Processos(), (QStringList{"00001.001|00001|Diversos|", "00001.002|00001||", "00001.003|00001||",
                                      "00002.001|00002|Diversos|", "00002.002|00002||", "00002.003|00002||",
                                      "00003.001|00003|Diversos|", "00003.002|00003||"}));
  EXPECT_EQ(Linhas(QStringLiteral("select distinct tipocliente from clientes")), QStringList{"S"});
  EXPECT_EQ(Ler(raiz + QStringLiteral("/00001/00001.001/solto A.txt")), "sA");
  EXPECT_EQ(Ler(raiz + QStringLiteral("/00001/00001.002/p1.txt")), "p1");
  EXPECT_TRUE(QDir(raiz + QStringLiteral("/00003/00003.001")).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(raiz + QStringLiteral("/00001/GERAL")));
  EXPECT_EQ(AchadosNovos(antes, Achados()), "");
}

// The two special modes, each with and without the documents.
TEST_F(ImportarPastasMotor, InsolvenciasESemProcessos) {
  ArvoreAB();
  const struct {
    Modo modo;
    bool copiar;
    QStringList processos;
    QStringList arvore;
  } casos[] = {
      {Modo::Insolvencias, true, {"00001.001|00001|Processo de Insolvência|", "00002.001|00002|Processo de Insolvência|"},
       {"00001/", "00001/00001.001/", "00001/00001.001/Contra 1/", "00001/00001.001/Contra 1/p1.txt",
        "00001/00001.001/Contra 2/", "00001/00001.001/Contra 2/fundo/", "00001/00001.001/Contra 2/fundo/p2.txt",
        "00001/00001.001/solto A.txt", "00002/", "00002/00002.001/", "00002/00002.001/Outra 1/",
        "00002/00002.001/Outra 1/q1.txt", "00002/00002.001/Outra 2/", "00002/00002.001/solto B.txt"}},
      {Modo::SemProcessos, true, {},
       {"00001/", "00001/GERAL/", "00001/GERAL/Contra 1/", "00001/GERAL/Contra 1/p1.txt", "00001/GERAL/Contra 2/",
        "00001/GERAL/Contra 2/fundo/", "00001/GERAL/Contra 2/fundo/p2.txt", "00001/GERAL/solto A.txt", "00002/",
        "00002/GERAL/", "00002/GERAL/Outra 1/", "00002/GERAL/Outra 1/q1.txt", "00002/GERAL/Outra 2/",
        "00002/GERAL/solto B.txt"}},
      // Only the records and the empty folders.
      {Modo::Normal, false, {"00001.001|00001||Contra 1", "00001.002|00001||Contra 2", "00002.001|00002||Outra 1",
                             "00002.002|00002||Outra 2"},
       {"00001/", "00001/00001.001/", "00001/00001.002/", "00001/GERAL/", "00002/", "00002/00002.001/",
        "00002/00002.002/", "00002/GERAL/"}},
      {Modo::Insolvencias, false, {"00001.001|00001|Processo de Insolvência|", "00002.001|00002|Processo de Insolvência|"},
       {"00001/", "00001/00001.001/", "00002/", "00002/00002.001/"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.modo) * 10 + c.copiar);
    importar::ParametrosImportarProcessos p = Parametros();
    p.modo = c.modo;
    p.copiarDocumentos = c.copiar;
    const QStringList antes = Achados();
    Correr(p);
    EXPECT_EQ(Clientes(), (QStringList{"00001|A", "00002|B"}));
    EXPECT_EQ(Processos(), c.processos);
    EXPECT_EQ(Arvore(raiz), c.arvore);
    EXPECT_EQ(AchadosNovos(antes, Achados()), "");
    Executar(ligacao, QStringLiteral("delete from clientes"));
    Executar(ligacao, QStringLiteral("delete from processos"));
    ASSERT_TRUE(QDir(raiz).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(raiz));
  }
}

// Names with quotes, backslashes, "%" and accents make clients of exactly that name; the
// old client folder path is stored as it is, in the client and in its processes.
TEST_F(ImportarPastasMotor, NomesComAspasEAcentosECaminhoAntigo) {
  const QString nome = QStringLiteral("O'Brien \\ \"Sá\" 100%_ç");
  Ficheiro(origem, nome + QStringLiteral("/Contrária d'Ávila/doc.txt"));
  Ficheiro(origem, nome + QStringLiteral("/solto.txt"));
  importar::ParametrosImportarProcessos p = Parametros();
  p.campoClientes = QStringLiteral("campo1");
  p.campoProcessos = QStringLiteral("campo2");
  p.ficheirosSoltos = FicheirosSoltos::CriarProcessoNovo;
  const QStringList antes = Achados();
  Correr(p);
  const QString caminho = QDir::toNativeSeparators(origem + QLatin1Char('/') + nome);
  EXPECT_EQ(Linhas(QStringLiteral("select codcliente, nome, campo1 from clientes")),
            QStringList{QStringLiteral("00001|") + nome + QLatin1Char('|') + caminho});
  EXPECT_EQ(Linhas(QStringLiteral("select codprocesso, natureza, contraria, campo2 from processos order by 1")),
            (QStringList{QStringLiteral("00001.001|Diversos||NULL"),
                         QStringLiteral("00001.002||Contrária d'Ávila|") + caminho}));
  EXPECT_EQ(Ler(raiz + QStringLiteral("/00001/00001.002/doc.txt")), "doc");
  EXPECT_EQ(AchadosNovos(antes, Achados()), "");
}

// The first number: above the highest code, raised to the start number; codes already
// taken (by codes of another length) are passed over; folders in the order Windows lists them.
TEST_F(ImportarPastasMotor, NumeracaoEOrdem) {
  for (const char* n : {"b", "_x", "a", "A"}) ASSERT_TRUE(QDir().mkpath(origem + QLatin1Char('/') + n));
  const struct {
    QStringList existentes;
    const char* inicio;
    QStringList esperados;
  } casos[] = {
      {{}, "1", {"00001|A", "00002|a", "00003|b", "00004|_x"}},
      {{"00007"}, "3", {"00007|Existente", "00008|A", "00009|a", "00010|b", "00011|_x"}},
      {{"00007"}, "20", {"00007|Existente", "00020|A", "00021|a", "00022|b", "00023|_x"}},
      {{"9", "00010"}, "1", {"00010|Existente", "00011|A", "00012|a", "00013|b", "00014|_x", "9|Existente"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.inicio);
    Executar(ligacao, QStringLiteral("delete from clientes"));
    ASSERT_TRUE(QDir(raiz).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(raiz));
    for (const QString& e : c.existentes)
      Executar(ligacao, QStringLiteral("insert into clientes (codcliente, nome) values (?, 'Existente')"), {e});
    importar::ParametrosImportarProcessos p = Parametros();
    p.clienteInicial = QString::fromLatin1(c.inicio);
    const QStringList antes = Achados();
    Correr(p);
    EXPECT_EQ(Clientes(), c.esperados);
    EXPECT_EQ(AchadosNovos(antes, Achados()), "");
  }
}

// A process left on a code by a client that is gone counts, as it did: the new client's
// processes follow it.
TEST_F(ImportarPastasMotor, ProcessosDeixadosNumCodigoContam) {
  Processo(QStringLiteral("00001"), QStringLiteral("00001.004"));
  ASSERT_TRUE(QDir().mkpath(origem + QStringLiteral("/A/S")));
  const QStringList antes = Achados();
  Correr(Parametros());
  EXPECT_EQ(Processos(), (QStringList{"00001.004|00001|NULL|NULL", "00001.005|00001||S"}));
  EXPECT_EQ(AchadosNovos(antes, Achados()), "");
}

// What a run would meet is refused before anything changes, with a message that names it.
TEST_F(ImportarPastasMotor, RecusasAntesDeQualquerMudanca) {
  ArvoreAB();
  for (int k = 0; k < 10; ++k) ASSERT_TRUE(QDir().mkpath(origem + QStringLiteral("/B/P%1").arg(k)));
  const QString raizOriginal = Parametros().raizDocumentos;
  const struct {
    const char* caso;
    std::function<void(importar::ParametrosImportarProcessos&)> preparar;
    QString mensagem;
  } casos[] = {
      {"sem origem", [](auto& p) { p.origem = QStringLiteral("  "); }, QStringLiteral("Indique a pasta de origem")},
      {"origem inexistente", [](auto& p) { p.origem += QStringLiteral("/nada"); },
       QStringLiteral("Pasta de Origem inexistente")},
      {"sem responsável", [](auto& p) { p.responsavel.clear(); }, QStringLiteral("Responsável não indicado")},
      {"sem departamento", [](auto& p) { p.departamento.clear(); }, QStringLiteral("Departamento não indicado")},
      {"sem gestor", [](auto& p) { p.gestor.clear(); }, QStringLiteral("Gestor não indicado")},
      {"iva", [](auto& p) { p.iva = QStringLiteral("vinte"); },
       QStringLiteral("A taxa de Iva \"vinte\" não é um número válido: nada foi importado.")},
      {"sem iva", [](auto& p) { p.iva.clear(); }, QStringLiteral("Taxa de Iva não indicada")},
      {"início", [](auto& p) { p.clienteInicial = QStringLiteral("1x"); },
       QStringLiteral("O número do cliente inicial \"1x\" não é um número válido.")},
      {"gestor desconhecido", [](auto& p) { p.gestor = QStringLiteral("Zé"); },
       QStringLiteral("O gestor \"Zé\" não existe.")},
      {"campo", [](auto& p) { p.campoClientes = QStringLiteral("nada`; drop table clientes"); },
       QStringLiteral("O campo \"nada`; drop table clientes\" não existe na tabela \"clientes\".")},
      {"raiz", [](auto& p) { p.raizDocumentos += QStringLiteral("/nada"); },
       QStringLiteral("A pasta de documentos \"%1/nada\" não existe.").arg(raizOriginal)},
      {"origem contém a raiz", [this](auto& p) { p.origem = pasta->path(); },
       QStringLiteral("A pasta de origem não pode ser a pasta de documentos, estar dentro dela nem contê-la.")},
      {"pasta do novo cliente já existe",
       [this](auto&) { ASSERT_TRUE(QDir().mkpath(raiz + QStringLiteral("/00002"))); },
       QStringLiteral("A pasta de documentos \"%1/00002\" do novo cliente 00002 (pasta \"%2/B\") já existe: nada foi "
                      "importado.")
           .arg(raiz, origem)},
      {"dígitos dos processos a zero",
       [this](auto&) { Executar(ligacao, QStringLiteral("update configescritorio set DigitosCodProcesso = 0")); },
       QStringLiteral("A pasta \"%1/A\" daria processos, mas o número de dígitos dos processos (DigitosCodProcesso) "
                      "é 0: nada foi importado.")
           .arg(origem)},
      {"processos a mais para os dígitos",
       [this](auto&) { Executar(ligacao, QStringLiteral("update configescritorio set DigitosCodProcesso = 1")); },
       QStringLiteral("A pasta \"%1/B\" daria ao cliente 00002 o processo número 10, que não cabe nos 1 dígitos dos "
                      "processos: nada foi importado.")
           .arg(origem)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    importar::ParametrosImportarProcessos p = Parametros();
    c.preparar(p);
    try {
      Correr(p);
      ADD_FAILURE() << "not refused";
    } catch (const ErroTabrivo& e) {
      EXPECT_EQ(e.Descricao(), c.mensagem);
    }
    EXPECT_TRUE(Clientes().isEmpty());
    EXPECT_TRUE(Processos().isEmpty());
    EXPECT_FALSE(ExisteTabela(ligacao, importar::kTabelaTrabalho));
    QStringList arvore = Arvore(raiz);
    arvore.removeAll(QStringLiteral("00002/"));
    EXPECT_TRUE(arvore.isEmpty()) << arvore.join(' ').toStdString();
    QDir(raiz + QStringLiteral("/00002")).removeRecursively();
    Executar(ligacao, QStringLiteral("update configescritorio set DigitosCodProcesso = 3"));
  }
}

// Links are never followed: one out of the tree, one looping back, one to a file; the
// simulation names them and changes nothing.
TEST_F(ImportarPastasMotor, LigacoesNuncaSeguidas) {
  ArvoreAB();
  QTemporaryDir fora;
  Ficheiro(fora.path(), QStringLiteral("segredo.txt"), "s");
  ASSERT_TRUE(QFile::link(fora.path(), origem + QStringLiteral("/A/Contra 1/fora")));
  ASSERT_TRUE(QFile::link(origem + QStringLiteral("/A"), origem + QStringLiteral("/A/Contra 2/ciclo")));
  ASSERT_TRUE(QFile::link(fora.path() + QStringLiteral("/segredo.txt"), origem + QStringLiteral("/B/ligado.txt")));
  ASSERT_TRUE(QFile::link(fora.path(), origem + QStringLiteral("/C")));

  const importar::PlanoImportacao plano = importar::Simular(ligacao, Parametros());
  EXPECT_EQ(plano.clientes.size(), 2u);
  EXPECT_EQ(plano.ficheiros, 5);
  EXPECT_EQ(plano.ignoradas, (QStringList{origem + QStringLiteral("/A/Contra 1/fora"),
                                          origem + QStringLiteral("/A/Contra 2/ciclo"),
                                          origem + QStringLiteral("/B/ligado.txt"), origem + QStringLiteral("/C")}));
  EXPECT_TRUE(Clientes().isEmpty());
  EXPECT_TRUE(Arvore(raiz).isEmpty());

  Correr(Parametros());
  EXPECT_EQ(Clientes(), (QStringList{"00001|A", "00002|B"}));
  const QStringList arvore = Arvore(raiz);
  EXPECT_EQ(arvore.size(), 14) << arvore.join(' ').toStdString();
  for (const QString& e : arvore) EXPECT_FALSE(QFileInfo(raiz + QLatin1Char('/') + e).isSymLink()) << e.toStdString();
}

// A client that fails in the middle of its documents leaves nothing: its rows rolled back,
// its folder gone; the clients before it stay. The run names the folder and the reason; run
// again once the cause is gone, it skips what was imported and says so.
TEST_F(ImportarPastasMotor, FalhaAMeioDeUmClienteNaoDeixaNadaEDepoisContinua) {
  ArvoreAB();
  Ficheiro(origem, QStringLiteral("C/S/c.txt"), "c");
  // A file whose path fits in the origin but, longer by the document root's path, not in
  // the tree.
  const qsizetype acrescimo = (raiz.size() + 17) - (origem.size() + 10);
  ASSERT_GE(acrescimo, 6);
  QString fundo = origem + QStringLiteral("/B/Outra 2");
  const QString nivel(200, QLatin1Char('n'));
  const qsizetype alvo = 4090 - 6;  // the file's folder; "/f.txt" makes 4090
  while (alvo - fundo.size() > 1) {
    const qsizetype resta = alvo - fundo.size() - 1;
    fundo += QLatin1Char('/') + (resta >= 200 + 2 ? nivel : QString(resta, QLatin1Char('m')));
  }
  ASSERT_TRUE(QDir().mkpath(fundo));
  Ficheiro(fundo, QStringLiteral("f.txt"));
  const QStringList antes = Achados();

  try {
    Correr(Parametros());
    ADD_FAILURE() << "the run did not stop";
  } catch (const ErroTabrivo& e) {
    EXPECT_TRUE(e.Descricao().startsWith(
        QStringLiteral("A importação parou na pasta \"%1/B\" (cliente 00002): ").arg(origem)))
        << e.Descricao().toStdString();
    EXPECT_TRUE(e.Descricao().contains(QStringLiteral("File name too long"))) << e.Descricao().toStdString();
  }
  EXPECT_EQ(Clientes(), QStringList{"00001|A"});
  EXPECT_EQ(Linhas(QStringLiteral("select count(*) from processos where codcliente = '00002'")), QStringList{"0"});
  EXPECT_FALSE(QFileInfo::exists(raiz + QStringLiteral("/00002")));
  EXPECT_EQ(Linhas(QStringLiteral("select pasta, codcliente, feito from tmp_importar_pastas")),
            QStringList{origem + QStringLiteral("/A|00001|1")});
  // Nothing half made: only the record of the unfinished run.
  EXPECT_EQ(AchadosNovos(antes, Achados()), "trabalho-por-terminar|tmp_importar_pastas||1");

  // The simulation says which folder is done; the run again imports the rest once.
  ASSERT_TRUE(QDir(origem + QStringLiteral("/B/Outra 2/") + nivel).removeRecursively());
  const importar::PlanoImportacao plano = importar::Simular(ligacao, Parametros());
  ASSERT_EQ(plano.jaImportadas.size(), 1u);
  EXPECT_EQ(plano.jaImportadas[0], std::make_pair(origem + QStringLiteral("/A"), QStringLiteral("00001")));
  interacao.progresso.clear();
  const importar::ResultadoImportarProcessos r = Correr(Parametros());
  EXPECT_EQ(r.importados, 2);
  EXPECT_TRUE(interacao.progresso.contains(
      QStringLiteral("A pasta \"%1/A\" já foi importada para o cliente 00001; fica como está.").arg(origem)));
  EXPECT_EQ(Clientes(), (QStringList{"00001|A", "00002|B", "00003|C"}));
  EXPECT_EQ(Linhas(QStringLiteral("select count(*) from processos")), QStringList{"5"});
  EXPECT_EQ(Ler(raiz + QStringLiteral("/00003/00003.001/c.txt")), "c");
  EXPECT_FALSE(ExisteTabela(ligacao, importar::kTabelaTrabalho));
  EXPECT_EQ(AchadosNovos(antes, Achados()), "");
}

// A database refusal inside a client (a name too long for its column) also rolls it back whole.
TEST_F(ImportarPastasMotor, LinhaRecusadaDesfazOCliente) {
  ArvoreAB();
  Executar(ligacao, QStringLiteral("alter table processos modify contraria varchar(7)"));
  EXPECT_THROW(Correr(Parametros()), ErroTabrivo);
  EXPECT_TRUE(Clientes().isEmpty());
  EXPECT_TRUE(Arvore(raiz).isEmpty());
}

// "Cancelar" stops between clients; the same run again continues with the next folder.
TEST_F(ImportarPastasMotor, CancelarEntreClientesEContinuar) {
  ArvoreAB();
  ASSERT_TRUE(QDir().mkpath(origem + QStringLiteral("/C")));
  const QStringList antes = Achados();
  interacao.cancelarAoFimDe = 1;
  importar::ResultadoImportarProcessos r = Correr(Parametros());
  EXPECT_TRUE(r.cancelado);
  // A few clients are copied at a time, but each is begun only after "Cancelar" was asked
  // about it: the first client's report answers it, so the first client alone is done.
  ASSERT_EQ(r.importados, 1);
  const QStringList todos{"00001|A", "00002|B", "00003|C"};
  EXPECT_EQ(Clientes(), todos.mid(0, r.importados));
  EXPECT_EQ(Arvore(raiz).filter(QRegularExpression(QStringLiteral("^[^/]+/$"))),
            (QStringList{"00001/", "00002/"}.mid(0, r.importados)));
  EXPECT_TRUE(ExisteTabela(ligacao, importar::kTabelaTrabalho));
  // The record of the unfinished run: the folders done (the others were not begun).
  EXPECT_EQ(AchadosNovos(antes, Achados()),
            "trabalho-por-terminar|tmp_importar_pastas||" + std::to_string(r.importados));

  const qint64 antes2 = r.importados;
  interacao.cancelarAoFimDe = -1;
  interacao.cancelado = false;
  r = Correr(Parametros());
  EXPECT_FALSE(r.cancelado);
  EXPECT_EQ(r.importados, 3 - antes2);
  EXPECT_EQ(Clientes(), (QStringList{"00001|A", "00002|B", "00003|C"}));
  EXPECT_FALSE(ExisteTabela(ligacao, importar::kTabelaTrabalho));
  EXPECT_EQ(AchadosNovos(antes, Achados()), "");
}

}  // namespace
}  // namespace tabrivo::teste
