// The merge of clients from another database, engine against the test server and real
// folders: what reaches every table, the links, the managers, the paths and folders, the
// preview, the checks in their order, a completed merge asked again, and a run stopped at
// its safe points and continued.
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <QSqlQuery>

#include "foundation/Windows1252.h"
#include "juntar_clientes_apoio.h"

namespace tabrivo::teste::juntarclientes {
namespace {

// Old-to-new client codes for the fixture's data: the target's highest is 00041, so the merged
// clients take 00042 onwards in the order of their old codes.
const QHash<QString, QString> kClientes = {{QStringLiteral("0001"), QStringLiteral("00042")},
                                           {QStringLiteral("0003"), QStringLiteral("00043")},
                                           {QStringLiteral("0010"), QStringLiteral("00044")}};
// A process keeps its second part under the new client code. A third part is dropped, as in
// 0010.0007.A to 00044.0007, and the apostrophe in 0003.0002'b is kept.
const QHash<QString, QString> kProcessos = {{QStringLiteral("0001.0012"), QStringLiteral("00042.0012")},
                                            {QStringLiteral("0003.0001"), QStringLiteral("00043.0001")},
                                            {QStringLiteral("0003.0002'b"), QStringLiteral("00043.0002'b")},
                                            {QStringLiteral("0010.0007.A"), QStringLiteral("00044.0007")}};

// "text of the row -> text of the row its link points to" for every row of a table.
QStringList Pares(Ligacao& l, const QString& tabela, const QString& texto, const QString& campo,
                  const QString& alvo, const QString& textoAlvo, const QString& id) {
  // For each row, "its text -> the text of the row its link reaches", or "nada" when the left join
  // finds no match. %1 to %6 are texto, tabela, alvo, campo, textoAlvo and id, each quoted by
  // CitarNome.
  QStringList r = LinhasConsulta(
      l, QStringLiteral("select concat(a.%1, ' -> ', coalesce(b.%5, 'nada')) from %2 a left join %3 b on b.%6 = a.%4")
             .arg(CitarNome(texto), CitarNome(tabela), CitarNome(alvo), CitarNome(campo), CitarNome(textoAlvo),
                  CitarNome(id)));
  // Sorting makes the list independent of row order and of ids, so it can be compared across
  // databases.
  r.sort();
  return r;
}

// A link column: tabela.campo points at alvo.id. texto and textoAlvo are the columns used to
// recognise the same rows in both databases.
struct Ligacao3 {
  const char *tabela, *texto, *campo, *alvo, *textoAlvo, *id;
};
// This includes a link from agenda to agenda, and a pair that runs both ways between agenda and
// contas.
const Ligacao3 kLigacoes[] = {
    {"agenda", "assunto", "IDActo", "agenda", "assunto", "ID"},
    {"agenda", "assunto", "conta", "contas", "descricao", "ID"},
    {"contas", "descricao", "chave", "agenda", "assunto", "ID"},
    {"agendaassistentes", "assistente", "IDAgenda", "agenda", "assunto", "ID"},
    {"avencaslinhas", "descricao", "AvencaID", "avencas", "descricao", "AvencaID"},
    {"planoslinhas", "descricao", "PlanoID", "planos", "descricao", "id"},
    {"credoresinventario", "descricao", "codcredor", "credores", "nome", "id"},
};

// The origin's tree as the target must receive it: each merged client's GERAL and merged
// processes' folders under the new codes.
Arvore ArvoreCopiada(const Arvore& origem) {
  // Keys are slash-separated paths under the origin root; s[0] is the client folder and s[1] is
  // GERAL or a process folder.
  Arvore r;
  for (auto it = origem.cbegin(); it != origem.cend(); ++it) {
    QStringList s = it.key().split(QLatin1Char('/'));
    // This skips clients that are not merged and the bare client folder entry, which has fewer
    // than two parts.
    if (!kClientes.contains(s[0]) || s.size() < 2) continue;
    if (s[1] != QLatin1String("GERAL")) {
      // A process folder is kept only when its process is merged and its name starts with its
      // client's code; for example, 0001/0001.0013 is dropped.
      if (!kProcessos.contains(s[1]) || !s[1].startsWith(s[0])) continue;
      s[1] = kProcessos.value(s[1]);
    }
    // For example, "0003/0003.0002'b/p.txt" becomes "00043/00043.0002'b/p.txt", and the client
    // folder 00043 is added with the "<pasta>" marker.
    s[0] = kClientes.value(s[0]);
    r.insert(s[0], QStringLiteral("<pasta>"));
    r.insert(s.join(QLatin1Char('/')), it.value());
  }
  return r;
}

// Entries from b replace entries in a that have the same key.
Arvore Unir(Arvore a, const Arvore& b) {
  for (auto it = b.cbegin(); it != b.cend(); ++it) a.insert(it.key(), it.value());
  return a;
}

}  // namespace

TEST_F(JuntarClientesTeste, JuntaOsClientesDosGestoresEscolhidosComTudoOQueLhesPertence) {
  const Foto antes = FotoBaseDados(ligacao), fotoOrigem = FotoBaseDados(origem->ligacao);
  const Arvore arvoreAntes = ArvorePastas(raiz), arvoreOrigem = ArvorePastas(origem->raiz);
  const QStringList achadosAntes = AchadosVerificacao(ligacao, raiz);
  // The link pairs of both databases, taken before the merge, are the baseline for the link checks
  // further down.
  QStringList pares[std::size(kLigacoes)], paresOrigem[std::size(kLigacoes)];
  for (size_t k = 0; k < std::size(kLigacoes); ++k) {
    const Ligacao3& g = kLigacoes[k];
    auto q = [](const char* s) { return QString::fromLatin1(s); };
    pares[k] = Pares(ligacao, q(g.tabela), q(g.texto), q(g.campo), q(g.alvo), q(g.textoAlvo), q(g.id));
    paresOrigem[k] = Pares(origem->ligacao, q(g.tabela), q(g.texto), q(g.campo), q(g.alvo), q(g.textoAlvo), q(g.id));
  }

  // With the default parameters (the managers Ana and O'Neil), the run must end with no question
  // asked.
  const ResultadoJuntarClientes r = Correr(Parametros());
  ASSERT_TRUE(r.terminado) << interacao.Textos().join('\n').toStdString();
  EXPECT_TRUE(interacao.perguntas.isEmpty());
  EXPECT_EQ(r.clientes, 3);
  EXPECT_EQ(r.processos, 4);
  // Process 0002.0005 stays behind because its client, who belongs to another manager, is not
  // merged.
  EXPECT_EQ(r.processosSemCliente, QStringList{QStringLiteral("0002.0005")});

  // Every table: the target's rows as they were, plus the merged rows with their new codes.
  const Foto depois = FotoBaseDados(ligacao);
  // The expected published rows are derived from the origin's snapshot, the chosen managers and
  // the two code maps.
  const Oraculo oraculo(fotoOrigem, Parametros().gestores, kClientes, kProcessos);
  qint64 publicadas = 0;
  for (const QString& t : TabelasJuntadasTeste()) {
    // Rows are compared without their ids, because the merged rows receive new ones.
    std::vector<QStringList> esperadas = SemIds(antes, t);
    const std::vector<QStringList> novas = oraculo.Publicadas(t);
    publicadas += static_cast<qint64>(novas.size());
    esperadas.insert(esperadas.end(), novas.begin(), novas.end());
    std::sort(esperadas.begin(), esperadas.end());
    EXPECT_EQ(SemIds(depois, t), esperadas) << t.toStdString();
    // Every table in the merge must receive at least one row, so each one is actually exercised.
    EXPECT_FALSE(novas.empty()) << t.toStdString();
    // -1 stays when the result has no count for the table, which makes the comparison fail.
    qint64 contadas = -1;
    for (const ContagemTabela& c : r.tabelas)
      if (c.tabela == t) contadas = c.linhas;
    EXPECT_EQ(contadas, static_cast<qint64>(novas.size())) << t.toStdString();
  }
  EXPECT_GT(publicadas, 60);
  // The target's 00007 and 00041 keep NULL in campo6, while each merged client holds "z" + its old
  // code.
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select codcliente, campo6 from clientes order by codcliente")),
            (QStringList{QStringLiteral("00007|<NULL>"), QStringLiteral("00041|<NULL>"), QStringLiteral("00042|z0001"),
                         QStringLiteral("00043|z0003"), QStringLiteral("00044|z0010")}));

  // Links among merged rows point at the merged rows; a link to a row left behind is cleared;
  // the target's own rows keep theirs.
  for (size_t k = 0; k < std::size(kLigacoes); ++k) {
    const Ligacao3& g = kLigacoes[k];
    auto q = [](const char* s) { return QString::fromLatin1(s); };
    const QStringList textos = LinhasConsulta(ligacao, QStringLiteral("select %1 from %2").arg(q(g.texto), q(g.tabela)));
    const QStringList alvos = LinhasConsulta(ligacao, QStringLiteral("select %1 from %2").arg(q(g.textoAlvo), q(g.alvo)));
    QStringList esperados = pares[k];
    for (const QString& p : paresOrigem[k]) {
      const QString de = p.section(QStringLiteral(" -> "), 0, 0), para = p.section(QStringLiteral(" -> "), 1);
      if (!textos.contains(de) || pares[k].contains(p)) continue;
      // For example, an origin pair "X -> Y" becomes "X -> Y" when a row with text Y is now in the
      // target, and "X -> nada" when Y was left behind.
      esperados << de + QStringLiteral(" -> ") + (alvos.contains(para) ? para : QStringLiteral("nada"));
    }
    esperados.sort();
    EXPECT_EQ(Pares(ligacao, q(g.tabela), q(g.texto), q(g.campo), q(g.alvo), q(g.textoAlvo), q(g.id)), esperados)
        << g.tabela << "." << g.campo;
  }

  // Managers: O'Neil comes with his permissions on his new identifier; Ana, already there,
  // is not copied again, nor are her permissions; memberships the target lacks come.
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select Nome, Email from configadvogados where Nome in ('Ana', "
                                                   "?) order by Nome"),
                           {kOneil}),
            (QStringList{QStringLiteral("Ana|<NULL>"), QStringLiteral("O'Neil|O'Neil@origem")}));
  // Only O'Neil's permission comes from the origin, attached to his new ID in the target.
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select c.Nome, p.Modulo from permissoes p join configadvogados c on "
                                                   "c.ID = p.AdvogadoID where p.Modulo like 'origem%' order by 1")),
            QStringList{QStringLiteral("O'Neil|origem O'Neil")});
  // Ana and O'Neil join the department Origem; Carla's membership, which belongs to the target, is
  // kept.
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select Advogado, Departamento from departamentoslinhas order by 1, 2")),
            (QStringList{QStringLiteral("Ana|Origem"), QStringLiteral("Carla|Cível"), QStringLiteral("O'Neil|Origem")}));

  // Folders: only the merged clients' GERAL and merged processes, under the new codes.
  EXPECT_EQ(numeracao::DiferencasArvore(Unir(arvoreAntes, ArvoreCopiada(arvoreOrigem)), ArvorePastas(raiz)), "");
  // The apostrophe in the process code survives into the copied path.
  EXPECT_TRUE(QFileInfo::exists(raiz + QStringLiteral("/00043/00043.0002'b/p.txt")));
  // A folder of a process that is not merged is copied under neither code.
  EXPECT_FALSE(QFileInfo::exists(raiz + QStringLiteral("/00042/0001.0013")));
  // Seven folders in all: the GERAL and process folders of the three merged clients.
  EXPECT_EQ(r.pastas.size(), 7u);
  // The origin is never written.
  EXPECT_EQ(numeracao::DiferencasFoto(fotoOrigem, FotoBaseDados(origem->ligacao)), "");
  EXPECT_EQ(numeracao::DiferencasArvore(arvoreOrigem, ArvorePastas(origem->raiz)), "");
  // Only the mapping stays, every row converted; nothing new for the health check (every
  // merged document path opens its file).
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select codcliente1, codcliente2, Convertido from tmpclijc order by 1")),
            (QStringList{QStringLiteral("0001|00042|1"), QStringLiteral("0003|00043|1"), QStringLiteral("0010|00044|1")}));
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select count(*), sum(Convertido) from tmpprojc")), QStringList{QStringLiteral("4|4")});
  QStringList trabalho;
  for (const QString& t : depois.keys())
    if (t.startsWith(QLatin1String("tmp"))) trabalho << t;
  // No other work table is left behind.
  EXPECT_EQ(trabalho, (QStringList{QStringLiteral("tmpclijc"), QStringLiteral("tmpprojc")}));
  EXPECT_EQ(AchadosNovos(achadosAntes, AchadosVerificacao(ligacao, raiz)), "");
  // The run log.
  const QStringList logs = QDir(pasta->path()).entryList({QStringLiteral("JUNCAO_*.log")}, QDir::Files);
  ASSERT_EQ(logs.size(), 1);
  EXPECT_EQ(r.ficheiroLog, pasta->filePath(logs[0]));
  // The log is written in Windows-1252, so it is decoded before its texts are searched.
  const QString log = DeWindows1252(numeracao::LerConteudo(r.ficheiroLog));
  for (const char* linha : {"Abrir segunda base de dados", "0001 => 00042", "0010.0007.A => 00044.0007",
                            "Processo deixado na origem (o cliente não é juntado): 0002.0005", "A passar informação..."})
    EXPECT_TRUE(log.contains(QString::fromUtf8(linha))) << linha;
}

// A preview must report the same counts and folders as the real run that follows, without writing
// anything.
TEST_F(JuntarClientesTeste, SimulacaoNaoPerguntaNemMudaNadaEContaOQueAJuncaoFaz) {
  const Foto antes = FotoBaseDados(ligacao), fotoOrigem = FotoBaseDados(origem->ligacao);
  const Arvore arvoreAntes = ArvorePastas(raiz);
  ParametrosJuntarClientes p = Parametros();
  p.simular = true;
  const ResultadoJuntarClientes s = Correr(p);
  EXPECT_FALSE(s.desistiu) << interacao.Textos().join('\n').toStdString();
  EXPECT_TRUE(interacao.perguntas.isEmpty());
  EXPECT_TRUE(interacao.mensagens.isEmpty());
  EXPECT_EQ(numeracao::DiferencasFoto(antes, FotoBaseDados(ligacao)), "");
  EXPECT_EQ(numeracao::DiferencasArvore(arvoreAntes, ArvorePastas(raiz)), "");
  // Not even the intermediate folder is created during a preview.
  EXPECT_FALSE(QFileInfo::exists(temporaria));
  EXPECT_TRUE(QDir(pasta->path()).entryList({QStringLiteral("JUNCAO_*.log")}, QDir::Files).isEmpty());

  // The real run that follows is the reference the preview's figures must match.
  const ResultadoJuntarClientes r = Correr(Parametros());
  ASSERT_TRUE(r.terminado);
  EXPECT_EQ(s.clientes, r.clientes);
  EXPECT_EQ(s.processos, r.processos);
  EXPECT_EQ(s.processosSemCliente, r.processosSemCliente);
  auto contagens = [](const ResultadoJuntarClientes& x) {
    QStringList c;
    for (const ContagemTabela& t : x.tabelas) c << QStringLiteral("%1 %2").arg(t.tabela).arg(t.linhas);
    c.sort();
    return c;
  };
  EXPECT_EQ(contagens(s), contagens(r));
  auto pastas = [](const ResultadoJuntarClientes& x) {
    QStringList c;
    // Paths are cleaned and the list sorted, so separators and order do not affect the comparison.
    for (const PastaCopiada& t : x.pastas) c << QDir::cleanPath(t.origem) + QStringLiteral(" -> ") + QDir::cleanPath(t.destino);
    c.sort();
    return c;
  };
  EXPECT_EQ(pastas(s), pastas(r));
  EXPECT_EQ(s.pastas.size(), 7u);
}

// Each case leaves exactly one refusal, the first check that fails, and changes nothing.
TEST_F(JuntarClientesTeste, VerificacoesPorOrdemAntesDeQualquerMudanca) {
  const Foto antes = FotoBaseDados(ligacao);
  const Arvore arvoreAntes = ArvorePastas(raiz);
  struct Caso {
    const char* descricao;
    std::function<void(ParametrosJuntarClientes&)> mudar;
    // A trailing "..." means the rest of the text depends on the data and only the beginning is
    // compared.
    QString mensagem;  // the whole message, or its beginning followed by "..."
  };
  const Caso casos[] = {
      {"both folders empty: the documents folder is named first",
       [](ParametrosJuntarClientes& p) { p.pastaDocumentos.clear(), p.pastaTemporaria.clear(), p.gestores.clear(); },
       kSemPastaDocumentos},
      {"no intermediate folder", [](ParametrosJuntarClientes& p) { p.pastaTemporaria.clear(); }, kSemPastaTemporaria},
      {"no manager (Nenhum)", [](ParametrosJuntarClientes& p) { p.gestores.clear(); }, kSemResponsaveis},
      {"a first number that gives codes the target holds",
       [](ParametrosJuntarClientes& p) { p.primeiroCliente = 40; },
       QStringLiteral("Os novos códigos destes clientes já existem na base de dados: 0001 (00040 já existe)...")},
      {"a column that clientes lacks", [](ParametrosJuntarClientes& p) { p.campoClientes = QStringLiteral("nao_ha"); },
       QStringLiteral("O campo \"nao_ha\" não existe na tabela clientes.")},
      {"managers without clients", [](ParametrosJuntarClientes& p) { p.gestores = {QStringLiteral("Ninguém")}; },
       QStringLiteral("Os responsáveis escolhidos não são gestores de nenhum cliente...")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.descricao);
    interacao.mensagens.clear();
    ParametrosJuntarClientes p = Parametros();
    c.mudar(p);
    // 00040 is inserted so that the first new code (0001 to 00040) collides. It is removed right
    // after the run so the snapshot comparisons and later cases see the original target.
    if (p.primeiroCliente == 40) {
      // 00040 in the target too, so that the first new code meets it.
      Inserir(ligacao, QStringLiteral("clientes"), {QStringLiteral("codcliente")}, {QStringLiteral("00040")});
    }
    const ResultadoJuntarClientes r = Correr(p);
    if (p.primeiroCliente == 40) Executar(ligacao, QStringLiteral("delete from clientes where codcliente = '00040'"));
    EXPECT_TRUE(r.desistiu);
    ASSERT_EQ(interacao.mensagens.size(), 1);
    const QString m = interacao.mensagens[0].texto;
    if (c.mensagem.endsWith(QLatin1String("...")))
      EXPECT_TRUE(m.startsWith(c.mensagem.chopped(3))) << m.toStdString();
    else
      EXPECT_EQ(m, c.mensagem);
    EXPECT_EQ(numeracao::DiferencasFoto(antes, FotoBaseDados(ligacao)), "");
    EXPECT_EQ(numeracao::DiferencasArvore(arvoreAntes, ArvorePastas(raiz)), "");
  }
}

TEST_F(JuntarClientesTeste, CodigosQueNaoPodemSerConvertidosSaoRecusadosComOsCodigosNomeados) {
  const Foto antes = FotoBaseDados(ligacao);
  struct Caso {
    const char* descricao;
    const char* sql;
    const char* mensagem;
  } casos[] = {
      {"a process code without \".\"", "insert into processos (codprocesso, codcliente, responsavel) values ('0003X', "
                                       "'0003', 'Ana')",
       "Estes processos não têm \".\" no código e não podem receber um novo código: 0003X. Nada foi alterado."},
      {"two processes that would get one code", "insert into processos (codprocesso, codcliente, responsavel) values "
                                                "('0001.0012.A', '0001', 'Ana')",
       "Estes processos teriam o mesmo novo código: 0001.0012 e 0001.0012.A (00042.0012). Nada foi alterado."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.descricao);
    interacao.mensagens.clear();
    Executar(origem->ligacao, QString::fromUtf8(c.sql));
    const ResultadoJuntarClientes r = Correr(Parametros());
    EXPECT_TRUE(r.desistiu);
    EXPECT_EQ(interacao.Textos(), QStringList{QString::fromUtf8(c.mensagem)});
    EXPECT_EQ(numeracao::DiferencasFoto(antes, FotoBaseDados(ligacao)), "");
    // Whichever row the case inserted is deleted, so each case starts from the fixture's origin.
    Executar(origem->ligacao, QStringLiteral("delete from processos where codprocesso in ('0003X', '0001.0012.A')"));
  }
  // A new process code that the target already holds (a process left there without its
  // client).
  Executar(ligacao, QStringLiteral("insert into processos (codprocesso, codcliente, responsavel) values ('00042.0012', "
                                   "'00099', 'Ana')"));
  interacao.mensagens.clear();
  EXPECT_TRUE(Correr(Parametros()).desistiu);
  EXPECT_EQ(interacao.Textos(), QStringList{QStringLiteral("Estes processos teriam o mesmo novo código: 0001.0012 "
                                                           "(00042.0012 já existe). Nada foi alterado.")});
  Executar(ligacao, QStringLiteral("delete from processos where codprocesso = '00042.0012'"));
  EXPECT_EQ(numeracao::DiferencasFoto(antes, FotoBaseDados(ligacao)), "");
  // A third part of its own is dropped: 0001.12.A alone becomes 00042.12.
  Executar(origem->ligacao, QStringLiteral("update processos set codprocesso = '0001.12.A' where codprocesso = '0001.0012'"));
  const ResultadoJuntarClientes r = Correr(Parametros());
  ASSERT_TRUE(r.terminado) << interacao.Textos().join('\n').toStdString();
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select codprocesso, campo6 from processos where codcliente = '00042'")),
            QStringList{QStringLiteral("00042.12|z0001.12.A")});
}

TEST_F(JuntarClientesTeste, CodigoAntigoQueNaoCabeNoCampoEscolhidoERecusado) {
  // "z" + the origin's code must fit the chosen column whole: a column that holds the code
  // but not its prefix, and a column that holds no text, are refused before anything changes.
  Executar(ligacao, QStringLiteral("alter table clientes modify campo1 varchar(4)"));
  // varchar(12) holds "0001.12.ABCD", which has twelve characters, but not "z" + that code, which
  // has thirteen.
  Executar(ligacao, QStringLiteral("alter table processos modify campo1 varchar(12)"));
  Executar(origem->ligacao, QStringLiteral("update processos set codprocesso = '0001.12.ABCD' where codprocesso = '0001.0012'"));
  const Foto antes = FotoBaseDados(ligacao);
  const Arvore arvoreAntes = ArvorePastas(raiz);
  struct Caso {
    const char* descricao;
    const char* campoClientes;
    const char* campoProcessos;
    const char* mensagem;
  } casos[] = {
      {"client codes of the column's length", "campo1", "campo6",
       "Estes códigos, com o prefixo \"z\", não cabem no campo campo1 da tabela clientes: ..."},
      {"one process code of the column's length", "campo6", "campo1",
       "Estes códigos, com o prefixo \"z\", não cabem no campo campo1 da tabela processos: 0001.12.ABCD. Nada foi "
       "alterado."},
      {"a column of numbers", "iva", "", "Estes códigos, com o prefixo \"z\", não cabem no campo iva da tabela clientes: ..."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.descricao);
    interacao.mensagens.clear();
    ParametrosJuntarClientes p = Parametros();
    p.campoClientes = QString::fromUtf8(c.campoClientes);
    p.campoProcessos = QString::fromUtf8(c.campoProcessos);
    // The preview and the real run must refuse in the same way.
    for (bool simular : {true, false}) {
      interacao.mensagens.clear();
      p.simular = simular;
      const ResultadoJuntarClientes r = Correr(p);
      EXPECT_TRUE(r.desistiu);
      ASSERT_EQ(interacao.mensagens.size(), 1);
      const QString m = interacao.mensagens[0].texto, esperada = QString::fromUtf8(c.mensagem);
      if (esperada.endsWith(QLatin1String("...")))
        EXPECT_TRUE(m.startsWith(esperada.chopped(3)) && m.contains(QLatin1String("0001, 0003"))) << m.toStdString();
      else
        EXPECT_EQ(m, esperada);
      EXPECT_EQ(numeracao::DiferencasFoto(antes, FotoBaseDados(ligacao)), "");
      EXPECT_EQ(numeracao::DiferencasArvore(arvoreAntes, ArvorePastas(raiz)), "");
    }
  }
  // One character more and the same merge runs, each record keeping its work code.
  Executar(ligacao, QStringLiteral("alter table processos modify campo1 varchar(13)"));
  ParametrosJuntarClientes p = Parametros();
  p.campoProcessos = QStringLiteral("campo1");
  ASSERT_TRUE(Correr(p).terminado) << interacao.Textos().join('\n').toStdString();
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select codprocesso, campo1 from processos where codprocesso like "
                                                   "'00042.12%'")),
            QStringList{QStringLiteral("00042.12|z0001.12.ABCD")});
}

// With zero digits configured, new codes are plain numbers with no padding, starting from the
// number chosen.
TEST_F(JuntarClientesTeste, NumeracaoSemDigitosEPrimeiroNumeroEscolhido) {
  Executar(ligacao, QStringLiteral("update configescritorio set DigitosCodCliente = 0"));
  ParametrosJuntarClientes p = Parametros({kAna, kOneil, kBruno});
  p.primeiroCliente = 120;
  // With no field chosen for clients, campo6 keeps NULL.
  p.campoClientes.clear();
  const ResultadoJuntarClientes r = Correr(p);
  ASSERT_TRUE(r.terminado) << interacao.Textos().join('\n').toStdString();
  // Compared as text, the target's codes start with "0", which sorts below "1", so only the four
  // new codes 120 to 123 pass the filter.
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select codcliente, campo6 from clientes where codcliente > '1' "
                                                   "order by codcliente")),
            (QStringList{QStringLiteral("120|<NULL>"), QStringLiteral("121|<NULL>"), QStringLiteral("122|<NULL>"),
                         QStringLiteral("123|<NULL>")}));
  // A process's second part is kept on its client's unpadded new code.
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select codprocesso from processos where codcliente = '122'")),
            QStringList{QStringLiteral("122.0001")});
}

TEST_F(JuntarClientesTeste, JuncaoTerminadaPerguntadaDeNovo) {
  ASSERT_TRUE(Correr(Parametros()).terminado);
  const Foto feita = FotoBaseDados(ligacao);
  const Arvore arvore = ArvorePastas(raiz);
  // Continued, asked (Sim) or asked and cancelled: nothing changes.
  for (const auto& [anterior, resposta] : {std::pair{AnteriorPlano::Continuar, Resposta::Cancelar},
                                           std::pair{AnteriorPlano::Perguntar, Resposta::Sim},
                                           std::pair{AnteriorPlano::Perguntar, Resposta::Cancelar}}) {
    interacao.mensagens.clear();
    interacao.perguntas.clear();
    interacao.respostas = {resposta};
    ParametrosJuntarClientes p = Parametros();
    p.anterior = anterior;
    const ResultadoJuntarClientes r = Correr(p);
    EXPECT_FALSE(r.terminado);
    EXPECT_EQ(interacao.perguntas, anterior == AnteriorPlano::Perguntar ? QStringList{kContinuar} : QStringList());
    // jaTerminada is set only when the run gets as far as finding that the merge has ended.
    EXPECT_EQ(r.jaTerminada, resposta == Resposta::Sim || anterior == AnteriorPlano::Continuar);
    if (r.jaTerminada) EXPECT_EQ(interacao.Textos(), QStringList{QStringLiteral("A junção já tinha terminado. Nada foi alterado.")});
    EXPECT_EQ(numeracao::DiferencasFoto(feita, FotoBaseDados(ligacao)), "");
    EXPECT_EQ(numeracao::DiferencasArvore(arvore, ArvorePastas(raiz)), "");
  }
  // Não: a new mapping, a new merge (of another manager).
  interacao.respostas = {Resposta::Nao};
  const ResultadoJuntarClientes r = Correr(Parametros({kBruno}));
  ASSERT_TRUE(r.terminado) << interacao.Textos().join('\n').toStdString();
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select codcliente1, codcliente2, Convertido from tmpclijc")),
            QStringList{QStringLiteral("0005|00045|1")});
  // 2 clients of the target, 3 from the first merge and 1 from this one.
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select count(*) from clientes")), QStringList{QStringLiteral("6")});
}

// The merge is stopped and continued again and again and must end exactly as a run done in one go.
TEST_F(JuntarClientesTeste, ParadaNosPontosSegurosEContinuadaDaOMesmoFim) {
  // The reference: the same two installations merged in one go.
  numeracao::Instalacao& ref = NovaInstalacao(QStringLiteral("ref"));
  // The reference is a separate installation with the same data, merged without interruption.
  PovoarDestino(ref.ligacao, ref.raiz);
  ResultadoJuntarClientes feitaRef;
  {
    ParametrosJuntarClientes p = Parametros();
    p.definicoes = ref.Definicoes();
    p.raizDocumentos = ref.raiz;
    p.pastaTemporaria = ref.central + QStringLiteral("/temporaria");
    SistemaFicheiros fs;
    InteracaoTeste i;
    feitaRef = JuntarClientes(ref.ligacao, fs, i, p);
    ASSERT_TRUE(feitaRef.terminado);
  }
  const Foto fotoRef = FotoBaseDados(ref.ligacao);
  const Arvore arvoreRef = ArvorePastas(ref.raiz);
  // Work tables are left out, because only the live tables must look untouched while the merge is
  // stopped.
  const Foto antes = SemTrabalho(FotoBaseDados(ligacao));
  // Stopped after 1, 5, ... progress reports, then continued until it ends.
  int paragens = 0, recusas = 0;
  // Each pass continues from the previous stop and cancels after the given number of progress
  // reports; if a pass reaches the end, the loop breaks.
  for (int depois : {1, 5, 56, 2, 1}) {
    InteracaoTeste i;
    i.cancelarAoFimDe = depois;
    SistemaFicheiros fs;
    ParametrosJuntarClientes p = Parametros();
    p.anterior = AnteriorPlano::Continuar;
    const ResultadoJuntarClientes r = JuntarClientes(ligacao, fs, i, p);
    if (r.terminado) break;
    // An incomplete pass must be a cancellation and nothing else.
    ASSERT_TRUE(r.cancelado) << depois << i.Textos().join('\n').toStdString();
    ++paragens;
    // Stopped: the live tables as they were.
    EXPECT_EQ(numeracao::DiferencasFoto(antes, SemTrabalho(FotoBaseDados(ligacao))), "") << depois;
    // A preview, even of other managers, says what continuing does: the merge found, with the
    // rows it still publishes and the folders it still copies; it asks and changes nothing.
    {
      InteracaoTeste outra;
      // Even a preview for another manager (Bruno) reports the stopped merge and not a new one for
      // Bruno.
      ParametrosJuntarClientes ver = Parametros({kBruno});
      ver.simular = true;
      const Foto plano = FotoBaseDados(ligacao);
      const Arvore arvore = ArvorePastas(raiz);
      const ResultadoJuntarClientes v = JuntarClientes(ligacao, fs, outra, ver);
      // The text names the origin database and the reference's client and process counts.
      EXPECT_EQ(v.juncaoEncontrada, kJuncaoEncontrada.arg(Parametros().bdOrigem).arg(feitaRef.clientes).arg(feitaRef.processos));
      EXPECT_EQ(v.clientes, feitaRef.clientes);
      EXPECT_EQ(v.processos, feitaRef.processos);
      EXPECT_EQ(v.processosSemCliente, feitaRef.processosSemCliente);
      ASSERT_EQ(v.tabelas.size(), feitaRef.tabelas.size());
      for (size_t k = 0; k < v.tabelas.size(); ++k) {
        EXPECT_EQ(v.tabelas[k].tabela, feitaRef.tabelas[k].tabela);
        EXPECT_EQ(v.tabelas[k].linhas, feitaRef.tabelas[k].linhas) << v.tabelas[k].tabela.toStdString();
      }
      // Roots differ between the installations, so destinations are compared by their last path
      // element.
      for (const PastaCopiada& f : v.pastas)
        EXPECT_TRUE(std::any_of(feitaRef.pastas.begin(), feitaRef.pastas.end(), [&](const PastaCopiada& g) {
          return g.origem == f.origem && QFileInfo(g.destino).fileName() == QFileInfo(f.destino).fileName();
        })) << f.origem.toStdString();
      EXPECT_TRUE(outra.perguntas.isEmpty());
      EXPECT_EQ(numeracao::DiferencasFoto(plano, FotoBaseDados(ligacao)), "");
      EXPECT_EQ(numeracao::DiferencasArvore(arvore, ArvorePastas(raiz)), "");
      // Asked to start again, the preview is of the new merge.
      ver.anterior = AnteriorPlano::Recomecar;
      const ResultadoJuntarClientes nova = JuntarClientes(ligacao, fs, outra, ver);
      EXPECT_EQ(nova.juncaoEncontrada, QString());
    }
    // Once folders are in the document root, only continuing gives them their records.
    if (ObterTotal(ligacao, QStringLiteral("count(*)"), QStringLiteral("tmpclijc"), QStringLiteral("Convertido = 1"))
            .toLongLong() > 0) {
      InteracaoTeste outra;
      ParametrosJuntarClientes recomecar = Parametros();
      recomecar.anterior = AnteriorPlano::Recomecar;
      const Foto plano = FotoBaseDados(ligacao);
      const ResultadoJuntarClientes x = JuntarClientes(ligacao, fs, outra, recomecar);
      EXPECT_TRUE(x.desistiu);
      EXPECT_EQ(outra.Textos(), QStringList{QStringLiteral("A junção interrompida já copiou pastas de documentos para a "
                                                           "pasta de documentos. Continue a junção para a terminar.")});
      EXPECT_EQ(numeracao::DiferencasFoto(plano, FotoBaseDados(ligacao)), "");
      recusas++;
    }
  }
  // At least one stop must come after folders were copied, so the refusal is exercised.
  EXPECT_GE(recusas, 1);
  // All five passes stop before the end; the merge is finished only by the continuation below.
  EXPECT_EQ(paragens, 5);
  ParametrosJuntarClientes p = Parametros();
  p.anterior = AnteriorPlano::Continuar;
  const ResultadoJuntarClientes r = Correr(p);
  // If the last stop came after all the work was done, continuing only finds that the merge has
  // ended.
  ASSERT_TRUE(r.terminado || r.jaTerminada) << interacao.Textos().join('\n').toStdString();
  EXPECT_EQ(numeracao::DiferencasFoto(fotoRef, FotoBaseDados(ligacao)), "");
  EXPECT_EQ(numeracao::DiferencasArvore(arvoreRef, ArvorePastas(raiz)), "");
}

}  // namespace tabrivo::teste::juntarclientes

namespace tabrivo::teste::juntarclientes {

// The mapping must still join on code columns whose collation or character set differs from its
// own, and columns present in only one of the two databases must not get in the way.
TEST_F(JuntarClientesTeste, ColacoesDiferentesEColunasDeUmSoLado) {
  // Code columns of other collations and character sets than the mapping's, in both
  // databases; a column only in the origin (not copied) and one only in the target (its
  // default).
  for (const char* sql : {"alter table clientes modify codcliente varchar(50) collate utf8mb4_unicode_ci not null, "
                          "add column so_origem varchar(10) default 'x'",
                          "alter table agenda modify codcliente varchar(50) character set utf8mb3 collate "
                          "utf8mb3_unicode_ci, modify codprocesso varchar(50) collate utf8mb4_bin",
                          "alter table arqdoc modify caminho varchar(500) collate utf8mb4_unicode_ci",
                          "alter table popups modify chave varchar(50) collate utf8mb4_unicode_ci"})
    Executar(origem->ligacao, QString::fromLatin1(sql));
  // so_destino exists only in the target, so merged processes must take its default, 7.
  for (const char* sql : {"alter table processos modify codprocesso varchar(50) collate utf8mb4_unicode_ci not null, "
                          "add column so_destino int not null default 7",
                          "alter table contas modify codcliente varchar(50) character set utf8mb3 collate "
                          "utf8mb3_unicode_ci"})
    Executar(ligacao, QString::fromLatin1(sql));
  const Foto fotoOrigem = FotoBaseDados(origem->ligacao);
  const QStringList achadosAntes = AchadosVerificacao(ligacao, raiz);
  const ResultadoJuntarClientes r = Correr(Parametros());
  ASSERT_TRUE(r.terminado) << interacao.Textos().join('\n').toStdString();
  const Oraculo oraculo(fotoOrigem, Parametros().gestores, kClientes, kProcessos);
  // Each table's reported count must equal the expected published rows.
  for (const ContagemTabela& c : r.tabelas)
    EXPECT_EQ(c.linhas, static_cast<qint64>(oraculo.Publicadas(c.tabela).size())) << c.tabela.toStdString();
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select codprocesso, so_destino from processos where codcliente = "
                                                   "'00044'")),
            QStringList{QStringLiteral("00044.0007|7")});
  // Merged document paths are rebuilt as "Pendentes\" + the new code + "\"; char(92) is the
  // backslash, and 9 + 1 + 5 + 1 gives the 16 characters compared. Five such rows are expected.
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select count(*) from arqdoc where codcliente in ('00042', '00043', "
                                                   "'00044') and left(caminho, 16) = concat('Pendentes', char(92), "
                                                   "codcliente, char(92))")),
            QStringList{QStringLiteral("5")});
  // The health check finds nothing new despite the mixed collations.
  EXPECT_EQ(AchadosNovos(achadosAntes, AchadosVerificacao(ligacao, raiz)), "");
}

}  // namespace tabrivo::teste::juntarclientes
