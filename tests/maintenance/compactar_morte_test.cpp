// tabrivoctl compactar on a demo installation in the new numbering with every third client
// gone: the uninterrupted run against the rules, the same plan continued client by client
// (as a plan of an earlier version is), and runs killed at chosen points (as if the machine
// stopped) and continued.
#include <QRegularExpression>
#include <QSqlQuery>

#include "cli/InstalacaoTeste.h"
#include "numeracao_apoio.h"
#include "verificar_apoio.h"

namespace tabrivo::teste::numeracao {
namespace {

const QStringList kTamanho = {QStringLiteral("--perfil"),      QStringLiteral("demo"),
                              QStringLiteral("--clientes"),    QStringLiteral("90"),
                              QStringLiteral("--processos"),   QStringLiteral("400"),
                              QStringLiteral("--dependentes"), QStringLiteral("9160")};

const QStringList kArgumentos = {QStringLiteral("compactar"),         QStringLiteral("--mover-pastas"),
                                 QStringLiteral("--campo-clientes"),  QStringLiteral("campo6"),
                                 QStringLiteral("--campo-processos"), QStringLiteral("campo6")};

// Progress reports before the folders: the backup line, three of the plan, then one per
// table of the database pass.
constexpr int kAntesDaBaseDados = 4, kTabelas = 23;

// The files of a tree by content, each with how many times it is there.
QHash<QString, int> Ficheiros(const Arvore& a) {
  QHash<QString, int> r;
  for (auto it = a.cbegin(); it != a.cend(); ++it)
    if (it.value() != QStringLiteral("<pasta>")) ++r[it.value()];
  return r;
}

class CompactarMorte : public NumeracaoTeste {
 protected:
  bool ComEsquema() const override { return false; }

  static ResultadoProcesso Correr(const Pronta& p, const QStringList& mais = {}, int matarNo = 0) {
    return p.Correr(kArgumentos + mais, matarNo);
  }

  // The demo installation renumbered to five-digit clients, then every third client removed
  // with its processes, their rows and its folder.
  Instalacao& Modelo() {
    Instalacao& i = InstalacaoGerada(QStringLiteral("modelo"), kTamanho);
    InteracaoTeste interacao;
    const ResultadoMudarNumeracao r =
        CorrerNumeracao(i.ligacao, interacao, Parametros(QStringLiteral("5"), QStringLiteral("4"), i.raiz));
    EXPECT_TRUE(r.terminado);
    Ligacao& l = i.ligacao;
    Executar(l, QStringLiteral("create table fora (primary key (codcliente)) select codcliente from clientes "
                               "where cast(codcliente as unsigned) % 3 = 0"));
    Executar(l, QStringLiteral("create table fora_pro (primary key (codprocesso)) select p.codprocesso from "
                               "processos p join fora f on f.codcliente = p.codcliente"));
    ApagarClientes(l, QStringLiteral("fora"), QStringLiteral("fora_pro"));
    QSqlQuery q = Executar(l, QStringLiteral("select codcliente from fora"));
    while (q.next()) QDir(i.raiz + QLatin1Char('/') + q.value(0).toString()).removeRecursively();

    Executar(l, QStringLiteral("drop table fora"));
    Executar(l, QStringLiteral("drop table fora_pro"));
    return i;
  }
};

TEST_F(CompactarMorte, ContinuadaClienteAClienteDaOMesmoFimQueDeUmaVez) {
  Instalacao& modelo = Modelo();
  const Arvore arvoreModelo = ArvorePastas(modelo.raiz);
  const Foto fotoModelo = FotoBaseDados(modelo.ligacao);
  const QStringList antigos =
      LinhasConsulta(modelo.ligacao, QStringLiteral("select codcliente from clientes order by codcliente"));
  ASSERT_GT(antigos.size(), 50);

  Pronta ref = Preparar(CopiaDe(modelo, QStringLiteral("ref")));
  const ResultadoProcesso r = Correr(ref);
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  Ligacao& l = ref.i->ligacao;
  // Consecutive codes in the old order, each client's old code kept; every process and
  // every row with a client code belongs to a client; every document is there once.
  const QStringList clientes =
      LinhasConsulta(l, QStringLiteral("select codcliente, campo6 from clientes order by codcliente"));
  ASSERT_EQ(clientes.size(), antigos.size());
  for (qsizetype k = 0; k < clientes.size(); ++k) {
    const QString novo = QStringLiteral("%1").arg(k + 1, 5, 10, QLatin1Char('0'));
    EXPECT_EQ(clientes[k],
              novo + QLatin1Char('|') + (novo == antigos[k] ? QStringLiteral("<NULL>") : antigos[k]));
  }
  // Every code column of every table that stores one, and the notes, follow their client
  // and process; nothing else changes.
  RegrasEsperadas regras;
  regras.caminhos = false;
  const Foto esperada = FotoMapeada(fotoModelo, LerMapa(l), regras);
  EXPECT_EQ(DiferencasFoto(esperada, SemCaminhos(FotoBaseDados(l))), "");
  // The installation has rows to carry in each of those tables.
  const Foto modeloSemCaminhos = SemCaminhos(fotoModelo);
  for (const char* t : {"agenda", "avencas", "checklist", "contasc", "documentosflinhas", "ficheiros",
                        "negocios", "notificacoes", "orgaosinsolvencia", "planos", "popups"})
    EXPECT_TRUE(esperada.value(QString::fromLatin1(t)).linhas !=
                modeloSemCaminhos.value(QString::fromLatin1(t)).linhas)
        << t;
  const Arvore arvoreRef = ArvorePastas(ref.i->raiz);
  EXPECT_EQ(Ficheiros(arvoreRef), Ficheiros(arvoreModelo));
  // The product still opens every document it opened before.
  auto abertos = [](Ligacao& ligacao, const QString& raiz) {
    int n = 0;
    QSqlQuery q = Executar(
        ligacao,
        QStringLiteral("select caminho from arqdoc where left(caminho, 10) = concat('Pendentes', char(92))"));
    while (q.next())
      if (QFileInfo::exists(raiz + QLatin1Char('/') +
                            q.value(0).toString().mid(10).replace(QLatin1Char('\\'), QLatin1Char('/'))))
        ++n;
    return n;
  };
  const int antes = abertos(modelo.ligacao, modelo.raiz);
  EXPECT_GT(antes, 100);
  EXPECT_EQ(abertos(l, ref.i->raiz), antes);

  // The same plan as a table of an earlier version, continued client by client.
  Pronta antiga = Preparar(CopiaDe(modelo, QStringLiteral("antiga")));
  Executar(
      antiga.i->ligacao,
      QStringLiteral("create table tmp_compactar_clientes (codcliente1 varchar(50) default '', codcliente2 "
                     "varchar(50) default '', convertido int default 0)"));
  for (qsizetype k = 0; k < antigos.size(); ++k)
    Executar(
        antiga.i->ligacao,
        QStringLiteral(
            "insert into tmp_compactar_clientes (codcliente1, codcliente2, convertido) values (?, ?, 0)"),
        {antigos[k], QStringLiteral("%1").arg(k + 1, 5, 10, QLatin1Char('0'))});
  const ResultadoProcesso ra = Correr(antiga, {QStringLiteral("--continuar")});
  ASSERT_EQ(ra.codigo, 0) << Relatorio(ra);
  EXPECT_EQ(DiferencasFoto(FotoBaseDados(l), FotoBaseDados(antiga.i->ligacao)), "");
  EXPECT_EQ(DiferencasArvore(arvoreRef, ArvorePastas(antiga.i->raiz)), "");

  // Code columns of other collations and character sets than the plan's.
  Pronta colacoes = Preparar(CopiaDe(modelo, QStringLiteral("colacoes")));
  for (const char* sql : {"alter table agenda modify codcliente varchar(50) collate utf8mb4_unicode_ci, "
                          "modify codprocesso varchar(50) collate utf8mb4_bin",
                          "alter table arqdoc modify caminho varchar(500) collate utf8mb4_unicode_ci",
                          "alter table contas modify codcliente varchar(50) character set utf8mb3 collate "
                          "utf8mb3_unicode_ci",
                          "alter table processos modify codcliente varchar(50) collate utf8mb4_unicode_ci"})
    Executar(colacoes.i->ligacao, QString::fromLatin1(sql));
  const ResultadoProcesso rc = Correr(colacoes);
  ASSERT_EQ(rc.codigo, 0) << Relatorio(rc);
  EXPECT_EQ(DiferencasFoto(FotoBaseDados(l), FotoBaseDados(colacoes.i->ligacao)), "");
  EXPECT_EQ(DiferencasArvore(arvoreRef, ArvorePastas(colacoes.i->raiz)), "");
}

TEST_F(CompactarMorte, MortaEmVariosPontosEContinuadaDaOMesmoFim) {
  Instalacao& modelo = Modelo();
  const QStringList achadosAntes = AchadosVerificacao(modelo.ligacao, modelo.raiz);
  Pronta ref = Preparar(CopiaDe(modelo, QStringLiteral("ref")));
  const ResultadoProcesso r = Correr(ref);
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  // The folders of the codes that no client holds any more stay, emptied, for "Pastas sem
  // Cliente"; nothing else is new.
  QStringList deixadas = LinhasConsulta(modelo.ligacao, QStringLiteral("select codcliente from clientes"));
  for (const QString& c : LinhasConsulta(ref.i->ligacao, QStringLiteral("select codcliente from clientes")))
    deixadas.removeAll(c);
  EXPECT_EQ(AchadosNovos(achadosAntes, AchadosVerificacao(ref.i->ligacao, ref.i->raiz), deixadas), "");
  const Foto fotoRef = FotoBaseDados(ref.i->ligacao);
  const Arvore arvoreRef = ArvorePastas(ref.i->raiz);

  constexpr int kPastas = kAntesDaBaseDados + kTabelas + 1;  // reports before the first client's
  const struct {
    const char* onde;
    std::vector<int> mortes;  // the progress report of each kill; later kills are in continuations
    int plano;                // after the first kill: -1 no plan, 0 plan only, 1 database part done
  } casos[] = {
      {"a planear", {2}, -1},
      {"a meio da passagem da base de dados", {kAntesDaBaseDados + 6}, 0},
      {"nas primeiras pastas", {kPastas + 12}, 1},
      {"a meio das pastas", {kPastas + 200}, 1},
      {"duas vezes", {kPastas + 150, kTabelas + 60}, 1},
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
        const bool plano = ExisteTabela(i.ligacao, QStringLiteral("tmp_compactar_clientes"));
        EXPECT_EQ(plano, c.plano >= 0);
        if (plano) {
          // The check tells the unfinished compaction.
          EXPECT_TRUE(AchadosVerificacao(i.ligacao, i.raiz).filter(QRegularExpression(
                                                                       QStringLiteral("^trabalho-por-terminar\\|tmp_compactar_clientes.*\\|compactação\\|")))
                          .size() == 1);
          EXPECT_EQ(ObterTotal(i.ligacao, QStringLiteral("feito"), QStringLiteral("tmp_compactar_estado"),
                               QStringLiteral("passo = 'bd'"))
                        .toInt(),
                    c.plano);
        }
      }
      primeira = false;
    }
    const ResultadoProcesso fim =
        Correr(p, c.plano >= 0 ? QStringList{QStringLiteral("--continuar")} : QStringList());
    ASSERT_EQ(fim.codigo, 0) << Relatorio(fim);
    EXPECT_EQ(DiferencasFoto(fotoRef, FotoBaseDados(i.ligacao)), "");
    EXPECT_EQ(DiferencasArvore(arvoreRef, ArvorePastas(i.raiz)), "");
    EXPECT_EQ(AchadosNovos(achadosAntes, AchadosVerificacao(i.ligacao, i.raiz), deixadas), "");
  }
}

}  // namespace
}  // namespace tabrivo::teste::numeracao
