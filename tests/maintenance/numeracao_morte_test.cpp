// tabrivoctl mudar-numeracao on a whole installation of the demo generator: an uninterrupted run checked
// against the rules, and runs killed at chosen points (as if the machine stopped), then
// continued, checked against the uninterrupted one.
#include <QSqlQuery>

#include "cli/InstalacaoTeste.h"
#include "numeracao_apoio.h"
#include "verificar_apoio.h"

namespace tabrivo::teste::numeracao {
namespace {

// Progress reports of a run: one per table of the database pass, then one per process
// and one per client of the plan. The installation: the demo's shape at a size that keeps
// the test short, with more processes than one group of marks (500).
const int kTabelas = static_cast<int>(CatalogoCodigos().size());
constexpr int kProcessos = 600, kClientes = 100;
const QStringList kTamanho = {QStringLiteral("--perfil"),      QStringLiteral("demo"),
                              QStringLiteral("--clientes"),    QString::number(kClientes),
                              QStringLiteral("--processos"),   QString::number(kProcessos),
                              QStringLiteral("--dependentes"), QStringLiteral("2000")};

const QStringList kArgumentos = {QStringLiteral("mudar-numeracao"),
                                 QStringLiteral("--digitos-cliente"),
                                 QStringLiteral("4"),
                                 QStringLiteral("--digitos-processo"),
                                 QStringLiteral("3"),
                                 QStringLiteral("--campo-clientes"),
                                 QStringLiteral("campo6"),
                                 QStringLiteral("--campo-processos"),
                                 QStringLiteral("campo6")};

// The year of an old code as the plan reads it: four characters, or two padded with
// blanks (0x is 200x, any other 19xx).
QString Ano(const QString& quatro) {
  const QString t = quatro.trimmed();
  if (t.size() == 4) return t;
  if (t.size() == 2 && t[0] == QLatin1Char('0')) return QStringLiteral("20") + t;
  return QStringLiteral("19") + t;
}

// The plan that the rules give for a database of old codes, worked out here on its own:
// clients by year and the text after their sixth character, each client's processes by
// year and the text after their fourth.
Mapa PlanoEsperado(const Foto& antes) {
  const TabelaFoto& cli = antes[QStringLiteral("clientes")];
  const TabelaFoto& pro = antes[QStringLiteral("processos")];
  const int cc = cli.colunas.indexOf(QStringLiteral("codcliente"));
  const int pc = pro.colunas.indexOf(QStringLiteral("codprocesso")),
            pcc = pro.colunas.indexOf(QStringLiteral("codcliente"));
  std::vector<std::pair<QStringList, QString>> clientes;  // (order key, code)
  for (const QStringList& l : cli.linhas)
    if (l[cc].startsWith(QLatin1Char('C')) || l[cc].startsWith(QLatin1Char('S')))
      clientes.push_back({{Ano(l[cc].mid(1, 4)), l[cc].mid(6)}, l[cc]});
  std::sort(clientes.begin(), clientes.end());
  Mapa m;
  int n = 0;
  for (const auto& c : clientes)
    m.clientes.insert(c.second, QStringLiteral("%1").arg(++n, 4, 10, QLatin1Char('0')));
  std::vector<std::pair<QStringList, QString>> processos;
  for (const QStringList& l : pro.linhas)
    if (m.clientes.contains(l[pcc])) {
      processos.push_back({{l[pcc], Ano(l[pc].left(4)), l[pc].mid(4).trimmed()}, l[pc]});
      m.donos.insert(l[pc], l[pcc]);
    }
  std::sort(processos.begin(), processos.end());
  QString anterior;
  for (const auto& p : processos) {
    const QString cliente = p.first[0];
    n = cliente == anterior ? n + 1 : 1;
    anterior = cliente;
    m.processos.insert(p.second,
                       m.clientes.value(cliente) + QStringLiteral(".%1").arg(n, 3, 10, QLatin1Char('0')));
  }
  return m;
}

class NumeracaoMorte : public NumeracaoTeste {
 protected:
  bool ComEsquema() const override { return false; }

  static ResultadoProcesso Correr(const Pronta& p, const QStringList& mais = {}, int matarNo = 0) {
    return p.Correr(kArgumentos + mais, matarNo);
  }
};

// One uninterrupted run: the plan follows the rules, every row of the database, every
// path and every document file are where those rules put them, and the run log is that
// of a conversion code by code.
TEST_F(NumeracaoMorte, ConversaoInteiraSegueAsRegras) {
  Instalacao& i = InstalacaoGerada(QStringLiteral("demo"), kTamanho);
  Pronta p = Preparar(i);
  const Foto antes = FotoBaseDados(i.ligacao);
  const Arvore arvoreAntes = ArvorePastas(i.raiz);
  const QStringList achadosAntes = AchadosVerificacao(i.ligacao, i.raiz);

  const ResultadoProcesso s = Correr(p, {QStringLiteral("--simular")});
  ASSERT_EQ(s.codigo, 0) << Relatorio(s);
  EXPECT_EQ(DiferencasFoto(antes, FotoBaseDados(i.ligacao)), "");
  EXPECT_EQ(ArvorePastas(i.raiz), arvoreAntes);
  EXPECT_TRUE(s.saida.contains(QStringLiteral("Clientes a converter: %1\n").arg(kClientes))) << Relatorio(s);
  EXPECT_TRUE(s.saida.contains(QStringLiteral("Processos a converter: %1\n").arg(kProcessos)))
      << Relatorio(s);

  const ResultadoProcesso r = Correr(p);
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  EXPECT_TRUE(r.erros.contains(QStringLiteral("Processamento terminado"))) << Relatorio(r);

  const Mapa m = LerMapa(i.ligacao);
  const Mapa esperado = PlanoEsperado(antes);
  EXPECT_EQ(m.clientes, esperado.clientes);
  EXPECT_EQ(m.processos, esperado.processos);
  EXPECT_EQ(DiferencasFoto(FotoEsperada(antes, esperado, 4, 3), FotoBaseDados(i.ligacao)), "");
  EXPECT_EQ(DiferencasArvore(ArvoreEsperada(arvoreAntes, esperado), ArvorePastas(i.raiz)), "");
  // The old client folders stay for "Pastas sem Cliente"; nothing else is new.
  EXPECT_EQ(AchadosNovos(achadosAntes, AchadosVerificacao(i.ligacao, i.raiz), esperado.clientes.keys()), "");

  // The run log, line by line, from the plan that the simulation printed.
  QStringList log = {QStringLiteral("Verifica numeração"),
                     QStringLiteral("Verifica existencia tabelas temporarias"),
                     QStringLiteral("Cria Tabelas Temporarias"),
                     QStringLiteral("Cria fichas de clientes inexistentes"),
                     QStringLiteral("Preenche a tabela temporaria de clientes"),
                     QStringLiteral("Preenche a tabela temporaria de processos"),
                     QStringLiteral("Muda a numeração dos processos")};
  const QString d1d2 = QStringLiteral("Mudar pasta %1: d1:") + i.raiz + QStringLiteral("/%2 d2:") + i.raiz +
                       QStringLiteral("/%3");
  QString anterior;
  QStringList clientes;
  for (const QString& linha : s.saida.split(QLatin1Char('\n'))) {
    const QStringList c = linha.split(QLatin1Char('\t'));
    if (c[0] == QLatin1String("cliente")) clientes << linha;
    if (c[0] != QLatin1String("processo")) continue;
    const QString antigo = c[1], novo = c[2], cliente = c[3];
    if (cliente != anterior) {
      log << QStringLiteral("Mudar pasta Geral");
      const QString geral = cliente + QStringLiteral("/GERAL");
      if (arvoreAntes.contains(geral)) log << d1d2.arg(QStringLiteral("processo"), geral, geral);
      anterior = cliente;
    }
    log << QStringLiteral("Mudar processo: codigoprocessoantigo ==> codigoprocessonovo")
        << QStringLiteral("Mudar pasta processo: codprocesso1 ==> codprocesso2");
    if (arvoreAntes.contains(cliente + QLatin1Char('/') + antigo))
      log << d1d2.arg(QStringLiteral("processo"), cliente + QLatin1Char('/') + antigo,
                      cliente + QLatin1Char('/') + novo);
  }
  log << QStringLiteral("Muda a numeração dos clientes");
  for (const QString& linha : clientes) {
    const QStringList c = linha.split(QLatin1Char('\t'));
    log << QStringLiteral("Mudar cliente: codigoclienteantigo ==> codigoclientenovo")
        << QStringLiteral("Mudar pasta cliente: codcliente1 ==> codcliente2");
    if (arvoreAntes.contains(c[1])) log << d1d2.arg(QStringLiteral("cliente"), c[1], c[2]);
  }
  EXPECT_EQ(clientes.size(), kClientes);
  const QStringList escrito = LinhasLogs(p.aplicacao->Pasta());
  ASSERT_FALSE(escrito.isEmpty());
  EXPECT_EQ(DiferencasLinhas(escrito.mid(1), log), "");
}

TEST_F(NumeracaoMorte, MortaEmVariosPontosEContinuadaDaOMesmoFim) {
  // Each run gets a copy of one generated installation.
  Instalacao& modelo = InstalacaoGerada(QStringLiteral("modelo"), kTamanho);
  const QStringList achadosAntes = AchadosVerificacao(modelo.ligacao, modelo.raiz);
  Pronta ref = Preparar(CopiaDe(modelo, QStringLiteral("ref")));
  const ResultadoProcesso r = Correr(ref);
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  const QStringList deixadas = LerMapa(ref.i->ligacao).clientes.keys();
  const Foto fotoRef = FotoBaseDados(ref.i->ligacao);
  const Arvore arvoreRef = ArvorePastas(ref.i->raiz);

  const struct {
    const char* onde;
    std::vector<int> mortes;  // the progress report of each kill; later kills are in continuations
    bool baseDadosFeita;      // after the first kill
  } casos[] = {
      {"no início da passagem da base de dados", {1}, false},
      {"a meio da passagem da base de dados", {12}, false},
      {"no início das pastas dos processos", {kTabelas + 3}, true},
      {"no fim das pastas dos processos", {kTabelas + kProcessos - 40}, true},
      {"nas pastas dos clientes", {kTabelas + kProcessos + kClientes / 2}, true},
      {"duas vezes", {kTabelas + 250, 300}, true},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.onde);
    Pronta p = Preparar(CopiaDe(modelo, QStringLiteral("m%1").arg(n++)));
    Instalacao& i = *p.i;
    bool primeira = true;
    for (const int morte : c.mortes) {
      const ResultadoProcesso morta =
          Correr(p, primeira ? QStringList() : QStringList{QStringLiteral("--continuar")}, morte);
      ASSERT_EQ(morta.codigo, -1) << "not killed at " << morte << "\n" << Relatorio(morta);
      if (primeira) {
        // The check tells the unfinished renumbering while its work tables are there.
        if (ExisteTabela(i.ligacao, QStringLiteral("tmpcli"))) {
          EXPECT_TRUE(AchadosVerificacao(i.ligacao, i.raiz)
                          .filter(QStringLiteral("trabalho-por-terminar|tmpcli, tmppro, tmpnumeracao|renumeração|"))
                          .size() == 1);
        }
        EXPECT_EQ(ObterTotal(i.ligacao, QStringLiteral("feito"), QStringLiteral("tmpnumeracao"), QStringLiteral("passo = 'bd'")).toInt(),
                  c.baseDadosFeita ? 1 : 0);
        EXPECT_EQ(ObterTotal(i.ligacao, QStringLiteral("count(*)"), QStringLiteral("clientes"),
                             QStringLiteral("codcliente like 'C%' or codcliente like 'S%'"))
                      .toInt(),
                  c.baseDadosFeita ? 0 : kClientes);
      }
      primeira = false;
    }
    const ResultadoProcesso fim = Correr(p, {QStringLiteral("--continuar")});
    ASSERT_EQ(fim.codigo, 0) << Relatorio(fim);
    EXPECT_EQ(DiferencasFoto(fotoRef, FotoBaseDados(i.ligacao)), "");
    EXPECT_EQ(DiferencasArvore(arvoreRef, ArvorePastas(i.raiz)), "");
    EXPECT_EQ(AchadosNovos(achadosAntes, AchadosVerificacao(i.ligacao, i.raiz), deixadas), "");
  }
}

}  // namespace
}  // namespace tabrivo::teste::numeracao
