// The split by manager, engine against the test server and real folders: where every row
// of every table ends, the folders, the checks in their order, and a run stopped and
// continued.
#include <QSqlQuery>

#include "separar_apoio.h"

namespace tabrivo::teste::separar {
namespace {

// Runs the split engine against the test server and real folders, and checks the result against
// Oraculo. Oraculo predicts, from a snapshot taken before the run, where each row should end and
// how responsavel is rewritten; Onde holds its verdict of new database, source or both. The tests
// cover a full run with folder moves and output file permissions, and the refusal checks in order
// with nothing changed. They also cover hyphenated and quoted manager names, an occupied
// destination folder, and a documents-only run led by an existing database. Finally, runs
// cancelled at each phase are resumed or restarted.
enum class Onde { Nova, Origem, Ambas };

// Where a row should end, worked out from the row alone: the client code decides, else the
// process code, else (agenda) the responsavel; notes by tabela/chave, lines by their header,
// rows without any code in both.
class Oraculo {
 public:
  // Fills gestorDe_ with every client's gestor, c_ with the codes of the clients whose gestor is a
  // chosen manager, and p_ with the processes of those clients. antes_ is only a reference, so the
  // Foto passed in must outlive the Oraculo.
  Oraculo(const Foto& antes, const QStringList& gestores) : antes_(antes), g_(gestores.begin(), gestores.end()) {
    const numeracao::TabelaFoto& c = antes[QStringLiteral("clientes")];
    for (const QStringList& r : c.linhas) {
      gestorDe_.insert(r[Col(c, "codcliente")], r[Col(c, "gestor")]);
      if (g_.contains(r[Col(c, "gestor")])) c_.insert(r[Col(c, "codcliente")]);
    }
    const numeracao::TabelaFoto& p = antes[QStringLiteral("processos")];
    for (const QStringList& r : p.linhas)
      if (c_.contains(r[Col(p, "codcliente")])) p_.insert(r[Col(p, "codprocesso")]);
  }

  // Column lookup ignores case, so "Nome" and "nome" both match. It returns -1 when the table has
  // no such column.
  static int Col(const numeracao::TabelaFoto& t, const char* nome) {
    for (int i = 0; i < t.colunas.size(); ++i)
      if (t.colunas[i].compare(QLatin1String(nome), Qt::CaseInsensitive) == 0) return i;
    return -1;
  }

  Onde Destino(const QString& tabela, const numeracao::TabelaFoto& t, const QStringList& r) const {
    const QString nulo = QStringLiteral("<NULL>");
    // v gives the snapshot's <NULL> text both for a null value and for a column the table lacks,
    // so the rules below treat the two alike.
    auto v = [&](const char* c) { const int i = Col(t, c); return i < 0 ? nulo : r[i]; };
    auto por = [](bool sim) { return sim ? Onde::Nova : Onde::Origem; };
    // These three tables are decided by their own key alone: the client code, the process code, or
    // the manager name in configadvogados.
    if (tabela == QLatin1String("clientes")) return por(c_.contains(v("codcliente")));
    if (tabela == QLatin1String("processos")) return por(p_.contains(v("codprocesso")));
    if (tabela == QLatin1String("configadvogados")) return por(g_.contains(v("Nome")));
    if (tabela == QLatin1String("popups")) {
      // A popup without chave, or one pointing at a table other than clientes or processos, is
      // expected in both databases.
      if (v("chave") == nulo) return Onde::Ambas;
      if (v("tabela") == QLatin1String("clientes")) return por(c_.contains(v("chave")));
      if (v("tabela") == QLatin1String("processos")) return por(p_.contains(v("chave")));
      return Onde::Ambas;
    }
    // A line table follows its header. The first header row in the before snapshot whose
    // campoCabecalho equals the line's campo is found, and Destino is applied to that row
    // recursively. A line whose header is not found is expected in both databases.
    for (const TabelaLinhas& l : TabelasDeLinhas()) {
      if (tabela != QLatin1String(l.tabela)) continue;
      const QString cab = QString::fromLatin1(l.cabecalho);
      const numeracao::TabelaFoto& h = antes_[cab];
      for (const QStringList& hr : h.linhas)
        if (hr[Col(h, l.campoCabecalho)] == v(l.campo)) return Destino(cab, h, hr);
      return Onde::Ambas;
    }
    // A table not in the code catalogue is expected in both databases.
    const TabelaCodigos* k = TabelaDoCatalogo(tabela);
    if (k == nullptr) return Onde::Ambas;
    QString cliente = nulo;
    if (k->Tem(TipoCodigo::Cliente)) cliente = v("codcliente");
    // An account code overrides codcliente: its first character is dropped, so "C00001" gives
    // client 00001, matching the concat('C',codcliente) of the statements. The process code
    // decides only when no client code is found.
    if (k->Tem(TipoCodigo::Conta) && v("codigo") != nulo) cliente = v("codigo").mid(1);
    if (cliente != nulo) return por(c_.contains(cliente));
    if (k->Tem(TipoCodigo::Processo) && v("codprocesso") != nulo) return por(p_.contains(v("codprocesso")));
    // An agenda row with neither code follows its responsavel, and is kept in both databases when
    // that is null. Any other catalogue row without codes is also kept in both.
    if (tabela == QLatin1String("agenda"))
      return v("responsavel") == nulo ? Onde::Ambas : por(g_.contains(v("responsavel")));
    return Onde::Ambas;
  }

  // The two databases as they should be, the responsavel rewrites included.
  std::pair<Foto, Foto> Esperado() const {
    Foto nova, origem;
    // Each row is added to every side that Destino allows, with Responsavel applied separately for
    // each side. The lines are then sorted, so the expected snapshots have a fixed row order.
    for (auto it = antes_.cbegin(); it != antes_.cend(); ++it) {
      numeracao::TabelaFoto& n = nova[it.key()];
      numeracao::TabelaFoto& o = origem[it.key()];
      n.colunas = o.colunas = it->colunas;
      for (const QStringList& r : it->linhas) {
        const Onde d = Destino(it.key(), *it, r);
        if (d != Onde::Origem) n.linhas.push_back(Responsavel(it.key(), *it, r, true));
        if (d != Onde::Nova) o.linhas.push_back(Responsavel(it.key(), *it, r, false));
      }
      std::sort(n.linhas.begin(), n.linhas.end());
      std::sort(o.linhas.begin(), o.linhas.end());
    }
    return {nova, origem};
  }

 private:
  QStringList Responsavel(const QString& tabela, const numeracao::TabelaFoto& t, QStringList r, bool naNova) const {
    // Only the five tables named by the closing update statements are rewritten. Rows without
    // client, with a client unknown to gestorDe_, or without responsavel are returned unchanged.
    if (!QStringList{"contas", "agenda", "processos", "planos", "avencas"}.contains(tabela)) return r;
    const int cr = Col(t, "responsavel"), cc = Col(t, "codcliente");
    const QString cli = r[cc];
    if (cli == QLatin1String("<NULL>") || !gestorDe_.contains(cli) || r[cr] == QLatin1String("<NULL>")) return r;
    // Only the clients the database still holds.
    if (c_.contains(cli) != naNova) return r;
    // On the side that holds the client, a responsavel on the wrong side of the chosen list
    // becomes the client's gestor: outside the list in the new database, inside it in the source.
    // Example: with Ana and Bruno-Silva chosen, a contas row of a moved client whose responsavel
    // is Carla gets that client's gestor.
    if (g_.contains(r[cr]) != naNova) r[cr] = gestorDe_.value(cli);
    return r;
  }

  const Foto& antes_;
  // g_ holds the chosen managers, and c_ and p_ the client and process codes expected in the new
  // database. All three are fixed by the constructor.
  QSet<QString> g_, c_, p_;
  QHash<QString, QString> gestorDe_;
};

TEST_F(SepararTeste, CadaLinhaFicaNumaSoBaseDadosEAsPastasMudam) {
  // The snapshot, the folder tree and the check findings are all taken before the run, so every
  // comparison below is against the untouched source.
  const Foto antes = FotoBaseDados(ligacao);
  const Arvore arvore = ArvorePastas(raiz);
  const QStringList achados = AchadosVerificacao(ligacao, raiz);
  interacao.respostas = {Resposta::Sim};
  const ResultadoSeparar r = Correr(Parametros());
  ASSERT_TRUE(r.terminado) << interacao.Textos().join('\n').toStdString();
  EXPECT_EQ(interacao.perguntas, QStringList{kConfirmar});
  EXPECT_EQ(interacao.Textos(), QStringList{kTerminado});

  // The installation has rows of every kind in every code table.
  for (const TabelaCodigos& t : CatalogoCodigos()) EXPECT_GE(antes.value(t.Nome()).linhas.size(), 6u) << t.tabela;
  // The oracle is given Ana and Bruno-Silva. These must be the managers Parametros() selects, or
  // every snapshot comparison below fails.
  const auto [esperadaNova, esperadaOrigem] = Oraculo(antes, {kAna, kBruno}).Esperado();
  EXPECT_EQ(numeracao::DiferencasFoto(esperadaNova, FotoNova()), "");
  EXPECT_EQ(numeracao::DiferencasFoto(esperadaOrigem, FotoBaseDados(ligacao)), "");
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select codcliente from clientes order by 1")),
            (QStringList{"00004", "00005", "00006"}));

  // The clients' folders moved whole; the others stayed.
  Arvore movida, ficou;
  // A path counts as moved when its first component is 00001, 00002 or 00003, the codes of the
  // clients the new database receives.
  for (auto it = arvore.cbegin(); it != arvore.cend(); ++it)
    (QStringList{"00001", "00002", "00003"}.contains(it.key().section('/', 0, 0)) ? movida : ficou)
        .insert(it.key(), it.value());
  EXPECT_EQ(ArvorePastas(destino), movida);
  EXPECT_EQ(ArvorePastas(raiz), ficou);
  // Neither database holds a fault the source did not have, each with its own tree.
  EXPECT_EQ(AchadosNovos(achados, AchadosVerificacao(ligacao, raiz)), "");
  EXPECT_EQ(AchadosNovos(achados, AchadosDe(nova, destino)), "");

  // No work table is left; the client list and the dump are readable by their owner only.
  for (const char* t : {"tmp_clientes_s", "tmp_processos_s", "tmp_separar_estado", "tmp_separar_pastas"})
    EXPECT_FALSE(ExisteTabela(ligacao, QString::fromLatin1(t))) << t;
  EXPECT_FALSE(esperadaNova.contains(QStringLiteral("tmp_clientes_s")));
  QFile lista(r.ficheiroClientes);
  ASSERT_TRUE(lista.open(QIODevice::ReadOnly)) << r.ficheiroClientes.toStdString();
  // The client list has one code per line, with CRLF endings, in code order.
  EXPECT_EQ(lista.readAll(), QByteArray("00001\r\n00002\r\n00003\r\n"));
  // The list's file name is fourteen digits followed by .txt.
  EXPECT_TRUE(QFileInfo(r.ficheiroClientes).fileName().contains(QRegularExpression(QStringLiteral("^\\d{14}\\.txt$"))));
  // Both the client list and the copy file must be readable by their owner and give the group and
  // others no permission at all.
  for (const QString& f : {r.ficheiroClientes, r.ficheiroCopia}) {
    const QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_TRUE(QFile::permissions(f) & QFileDevice::ReadOwner) << f.toStdString();
    EXPECT_FALSE(QFile::permissions(f) & outros) << f.toStdString();
  }
}

TEST_F(SepararTeste, VerificacoesPelaOrdemENadaMuda) {
  const Foto antes = FotoBaseDados(ligacao);
  const Arvore arvore = ArvorePastas(raiz);
  {
    Ligacao servidor = AbrirLigacao(DefinicoesServidor());
    // A database named like the source with "_existe" is created so the existing-database case has
    // something to collide with, and it is recorded in outrasBd.
    outrasBd << basedados + QStringLiteral("_existe");
    Executar(servidor, QStringLiteral("create database ") + CitarNome(outrasBd.last()));
  }
  // Each case changes one parameter from valid defaults and names the one message it must produce.
  // The existing-database case upper-cases the name, so that check must ignore case. The last case
  // changes nothing, so it reaches the confirmation, which is answered Nao.
  const struct {
    const char* caso;
    std::function<void(ParametrosSeparar&)> mudar;
    QString mensagem;
  } casos[] = {
      {"sem gestor", [](ParametrosSeparar& p) { p.gestores.clear(); }, kSemGestor},
      {"base de dados existente", [this](ParametrosSeparar& p) { p.bdNova = outrasBd.last().toUpper(); },
       kBaseDadosExiste},
      {"destino inexistente", [this](ParametrosSeparar& p) { p.pastaDestino = destino + "/falta"; }, kSemDestino},
      {"destino inexistente também só com a informação",
       [this](ParametrosSeparar& p) { p.separarDocumentos = false, p.pastaDestino = destino + "/falta"; }, kSemDestino},
      {"o mesmo caminho com outras barras e letras",
       [this](ParametrosSeparar& p) {
         p.caminhoOriginal = QStringLiteral("C:\\Escritorio\\Documentos\\Pendentes");
         p.pastaDestino = destino;
         // The folder is created so that the ".." in the destination resolves. The original path
         // is then the same place written with capitals and backslashes, and the check must still
         // see both as one folder.
         QDir().mkpath(destino + "/c:/escritorio/documentos");
         p.pastaDestino = destino + "/c:/escritorio/documentos/../documentos";
         p.caminhoOriginal = p.pastaDestino.toUpper().replace('/', '\\');
       },
       kMesmoCaminho},
      {"a raiz dos documentos", [this](ParametrosSeparar& p) { p.pastaDestino = raiz + "/../pendentes"; }, kMesmoCaminho},
      {"por responsável do processo", [](ParametrosSeparar& p) { p.porResponsavelProcesso = true; }, kPorResponsavel},
      {"confirmação recusada", [](ParametrosSeparar&) {}, kCancelada},
  };
  // Messages are cleared and Nao is queued for each case, so every case is checked on its own.
  // Each run must give up with exactly its message, leaving the source snapshot and tree as they
  // were and no new database.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    interacao.mensagens.clear();
    interacao.respostas = {Resposta::Nao};
    ParametrosSeparar p = Parametros();
    c.mudar(p);
    const ResultadoSeparar r = Correr(p);
    EXPECT_TRUE(r.desistiu);
    EXPECT_EQ(interacao.Textos(), QStringList{c.mensagem});
    EXPECT_EQ(numeracao::DiferencasFoto(antes, FotoBaseDados(ligacao)), "");
    EXPECT_EQ(numeracao::DiferencasArvore(arvore, ArvorePastas(raiz)), "");
    EXPECT_FALSE(ExisteBaseDados(ligacao, nova));
  }
}

TEST_F(SepararTeste, GestoresComHifenEAspasInteiros) {
  // Bruno-Silva is not Bruno; O'Neil is bound as it stands.
  Executar(ligacao, QStringLiteral("insert into configadvogados (Nome) values ('Bruno')"));
  Executar(ligacao, QStringLiteral("insert into clientes (codcliente, gestor) values ('00007', 'Bruno')"));
  EXPECT_EQ(ListarGestores(ligacao), (QStringList{kAna, QStringLiteral("Bruno"), kBruno, kCarla, kOneil}));
  const QStringList achados = AchadosVerificacao(ligacao, raiz);
  interacao.respostas = {Resposta::Sim};
  ParametrosSeparar p = Parametros({kBruno, kOneil});
  // Documents are left out, so both clients' folders stay in the source tree.
  p.separarDocumentos = false;
  ASSERT_TRUE(Correr(p).terminado) << interacao.Textos().join('\n').toStdString();
  Ligacao l = AbrirLigacao(DefinicoesServidor(nova));
  // The quote in O'Neil survives binding: client 00004 moves with its gestor intact.
  EXPECT_EQ(LinhasConsulta(l, QStringLiteral("select codcliente, gestor from clientes order by 1")),
            (QStringList{"00003|Bruno-Silva", "00004|O'Neil"}));
  EXPECT_EQ(LinhasConsulta(l, QStringLiteral("select Nome from configadvogados order by 1")),
            (QStringList{kBruno, kOneil}));
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select codcliente from clientes order by 1")),
            (QStringList{"00001", "00002", "00005", "00006", "00007"}));
  // The agenda entry without client of Bruno-Silva went; Ana's and Carla's stayed.
  EXPECT_EQ(LinhasConsulta(l, QStringLiteral("select responsavel from agenda where codcliente is null and "
                                             "assunto = 'sem cliente'")),
            QStringList{kBruno});
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select responsavel from agenda where codcliente is null and "
                                                   "assunto = 'sem cliente' order by 1")),
            (QStringList{kAna, kCarla}));
  // Without the documents, the two clients' folders stay behind in the source's tree.
  EXPECT_EQ(AchadosNovos(achados, AchadosVerificacao(ligacao, raiz), {"00003", "00004"}), "");
  // The new database with the destination as its tree must show no finding that the source did not
  // already have.
  EXPECT_EQ(AchadosNovos(achados, AchadosDe(nova, destino)), "");
}

TEST_F(SepararTeste, PastaDeDestinoExistenteNaoESobrescrita) {
  numeracao::EscreverFicheiro(destino + "/00002/dele.txt", "de outro");
  // Listed before the run in the preview and in the confirmation.
  ParametrosSeparar s = Parametros();
  // A simulated run lists three folders in order and flags only the second as already present at
  // the destination. It asks nothing and leaves no temporary table behind.
  s.simular = true;
  const ResultadoSeparar prev = Correr(s);
  ASSERT_EQ(prev.pastas.size(), 3u);
  EXPECT_TRUE(prev.pastas[1].destinoExiste);
  EXPECT_FALSE(prev.pastas[0].destinoExiste);
  EXPECT_TRUE(interacao.perguntas.isEmpty());
  EXPECT_FALSE(ExisteTabela(ligacao, QStringLiteral("tmp_clientes_s")));

  interacao.respostas = {Resposta::Sim};
  const QStringList achados = AchadosVerificacao(ligacao, raiz);
  const ResultadoSeparar r = Correr(Parametros());
  ASSERT_TRUE(r.terminado);
  ASSERT_EQ(interacao.perguntas.size(), 1);
  // The single confirmation names the occupied destination folder and ends with the usual
  // confirmation text.
  EXPECT_TRUE(interacao.perguntas[0].contains(destino + "/00002"));
  EXPECT_TRUE(interacao.perguntas[0].endsWith(kConfirmar));
  EXPECT_EQ(interacao.Textos(), (QStringList{kErrosPastas, kTerminado}));
  EXPECT_EQ(r.errosPastas, 1);
  // The occupied folder is neither overwritten nor moved, so 00002 stays in the source root, while
  // 00001 still moves.
  EXPECT_EQ(numeracao::LerConteudo(destino + "/00002/dele.txt"), "de outro");
  EXPECT_TRUE(QFileInfo::exists(raiz + "/00002/GERAL/geral.txt"));
  EXPECT_TRUE(QFileInfo::exists(destino + "/00001/GERAL/geral.txt"));
  const QString log = numeracao::LerConteudo(pasta->filePath("tabrivo.log"));
  // The failed move is logged with the source folder's path.
  EXPECT_TRUE(log.contains("Erro a mover a pasta:" + raiz + "/00002")) << log.toStdString();
  // The check names the folder that could not move, and nothing else.
  EXPECT_EQ(AchadosNovos(achados, AchadosVerificacao(ligacao, raiz)).substr(0, 30), "pasta-sem-cliente|00002|00002|");
  EXPECT_EQ(AchadosNovos(achados, AchadosVerificacao(ligacao, raiz), {"00002"}), "");
}

TEST_F(SepararTeste, SoDocumentosDosClientesDaBaseDadosExistente) {
  {
    Ligacao servidor = AbrirLigacao(DefinicoesServidor());
    Executar(servidor, QStringLiteral("create database ") + CitarNome(nova));
  }
  Ligacao l = AbrirLigacao(DefinicoesServidor(nova));
  ExecutarFicheiroSql(l, QStringLiteral(TABRIVO_FIXTURES "/schema.sql"));
  // With information off and no managers, the folders follow this database's clients. The source
  // snapshot must not change at all. 00008 has no folder in either tree afterwards, so only 00004
  // and 00005 move.
  Executar(l, QStringLiteral("insert into clientes (codcliente) values ('00004'), ('00005'), ('00008')"));
  const Foto antes = FotoBaseDados(ligacao);
  interacao.respostas = {Resposta::Sim};
  ParametrosSeparar p = Parametros({});
  p.separarInformacao = false;
  ASSERT_TRUE(Correr(p).terminado) << interacao.Textos().join('\n').toStdString();
  EXPECT_EQ(numeracao::DiferencasFoto(antes, FotoBaseDados(ligacao)), "");
  EXPECT_EQ(QDir(destino).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"00004", "00005"}));
  EXPECT_EQ(QDir(raiz).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"00001", "00002", "00003"}));
}

TEST_F(SepararTeste, CanceladaEmCadaFaseEContinuadaDaOMesmoFim) {
  // A reference run on its own copy records the progress lines and the final state that every
  // cancelled-then-resumed run must reach.
  Outra ref = NovaCopia(QStringLiteral("ref"));
  const Foto antes = SemPlano(FotoBaseDados(ref.i->ligacao));
  const QStringList achados = AchadosVerificacao(ref.i->ligacao, ref.i->raiz);
  InteracaoTeste ri;
  ri.respostas = {Resposta::Sim};
  ASSERT_TRUE(CorrerEm(ref, ri).terminado);
  const Foto fotoNova = FotoDe(ref.p.bdNova), fotoOrigem = FotoBaseDados(ref.i->ligacao);
  const Arvore arvoreDestino = ArvorePastas(ref.p.pastaDestino), arvoreRaiz = ArvorePastas(ref.i->raiz);
  // indice returns the 1-based position of the first progress line starting with inicio, plus mais
  // steps, for use as a cancel point. A missing line fails the test and gives 0.
  auto indice = [&](const char* inicio, int mais) {
    for (qsizetype k = 0; k < ri.progresso.size(); ++k)
      if (ri.progresso[k].startsWith(QString::fromUtf8(inicio))) return static_cast<int>(k) + 1 + mais;
    ADD_FAILURE() << inicio;
    return 0;
  };
  // origemCortada marks the only case cancelled after the source was cut. There the partial run
  // must already match the reference source.
  const struct {
    const char* onde;
    int progresso;
    bool origemCortada;
  } casos[] = {
      {"a copiar", indice("A copiar a tabela", 3), false},
      {"a verificar", indice("A verificar a tabela", 2), false},
      {"a cortar a origem", indice("A retirar da origem", 4), false},
      {"nas pastas", indice("Pasta ", 0), true},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.onde);
    // Each case gets a fresh copy, named c0, c1 and so on, so the cases never share databases or
    // folders.
    Outra o = NovaCopia(QStringLiteral("c%1").arg(n++));
    InteracaoTeste i1;
    i1.respostas = {Resposta::Sim};
    i1.cancelarAoFimDe = c.progresso;
    const ResultadoSeparar r1 = CorrerEm(o, i1);
    ASSERT_TRUE(r1.cancelado);
    EXPECT_TRUE(i1.Textos().last().startsWith(QStringLiteral("Separação interrompida."))) << i1.Textos().join('|').toStdString();
    // The source is whole or cut completely, never half.
    EXPECT_EQ(numeracao::DiferencasFoto(c.origemCortada ? fotoOrigem : antes, SemPlano(FotoBaseDados(o.i->ligacao))), "");
    InteracaoTeste i2;
    i2.respostas = {Resposta::Sim};
    const ResultadoSeparar r2 = CorrerEm(o, i2);
    ASSERT_TRUE(r2.terminado) << i2.Textos().join('|').toStdString();
    // The resumed run's first question must be the interrupted-run prompt.
    EXPECT_EQ(i2.perguntas.value(0).left(40), QStringLiteral("Existe uma separação interrompida para a"));
    EXPECT_EQ(numeracao::DiferencasFoto(fotoNova, FotoDe(o.p.bdNova)), "");
    EXPECT_EQ(numeracao::DiferencasFoto(fotoOrigem, FotoBaseDados(o.i->ligacao)), "");
    EXPECT_EQ(numeracao::DiferencasArvore(arvoreDestino, ArvorePastas(o.p.pastaDestino)), "");
    EXPECT_EQ(numeracao::DiferencasArvore(arvoreRaiz, ArvorePastas(o.i->raiz)), "");
    EXPECT_EQ(AchadosNovos(achados, AchadosVerificacao(o.i->ligacao, o.i->raiz)), "");
    EXPECT_EQ(AchadosNovos(achados, AchadosDe(o.p.bdNova, o.p.pastaDestino)), "");
  }
}

// An interrupted run started again: nothing goes before the new run is confirmed; once the
// source is cut, starting again is refused.
TEST_F(SepararTeste, RecomecarSoDepoisDeConfirmarENuncaDepoisDoCorte) {
  Outra o = NovaCopia(QStringLiteral("rec"));
  InteracaoTeste i1;
  i1.respostas = {Resposta::Sim};
  i1.cancelarAoFimDe = 5;  // while copying
  ASSERT_TRUE(CorrerEm(o, i1).cancelado);
  ASSERT_TRUE(ExisteBaseDados(o.i->ligacao, o.p.bdNova));

  InteracaoTeste i2;
  i2.respostas = {Resposta::Nao, Resposta::Nao};  // start again; then decline the new run
  // Declining both questions keeps the interrupted state: the half-made database and
  // tmp_clientes_s remain.
  EXPECT_TRUE(CorrerEm(o, i2).desistiu);
  EXPECT_EQ(i2.perguntas.size(), 2);
  EXPECT_EQ(i2.Textos(), QStringList{kCancelada});
  EXPECT_TRUE(ExisteBaseDados(o.i->ligacao, o.p.bdNova));
  EXPECT_TRUE(ExisteTabela(o.i->ligacao, QStringLiteral("tmp_clientes_s")));

  // Started again for another manager, and confirmed: the old plan and its database go.
  InteracaoTeste i3;
  // Nao to the resume question starts again, and Sim confirms the new run. With only Carla chosen,
  // the new database ends holding 00005 alone, so the old plan was discarded.
  i3.respostas = {Resposta::Nao, Resposta::Sim};
  o.p.gestores = {kCarla};
  const ResultadoSeparar r3 = CorrerEm(o, i3);
  ASSERT_TRUE(r3.terminado) << i3.Textos().join('|').toStdString();
  Ligacao nova = AbrirLigacao(DefinicoesServidor(o.p.bdNova));
  EXPECT_EQ(LinhasConsulta(nova, QStringLiteral("select codcliente from clientes")), QStringList{"00005"});

  // Once the source is cut and folders remain, a new start is refused.
  Outra c = NovaCopia(QStringLiteral("rec2"));
  InteracaoTeste j1;
  j1.respostas = {Resposta::Sim};
  // The cancel point is just after i3's first folder progress line, when the source has already
  // been cut. indexOf gives -1 when no line matches, which would make the point 0.
  j1.cancelarAoFimDe = static_cast<int>(i3.progresso.indexOf(QRegularExpression(QStringLiteral("Pasta .*")))) + 1;
  // This assertion stops the test from running the split uncancelled when no folder line was
  // found.
  ASSERT_GT(j1.cancelarAoFimDe, 1);
  ASSERT_TRUE(CorrerEm(c, j1).cancelado);
  InteracaoTeste j2;
  j2.respostas = {Resposta::Nao};
  EXPECT_TRUE(CorrerEm(c, j2).desistiu);
  // The restart is refused with its message, and tmp_clientes_s stays on the source.
  EXPECT_TRUE(j2.Textos().value(0).startsWith(QStringLiteral("A base de dados de origem já foi separada")));
  EXPECT_TRUE(ExisteTabela(c.i->ligacao, QStringLiteral("tmp_clientes_s")));
}

}  // namespace
}  // namespace tabrivo::teste::separar
