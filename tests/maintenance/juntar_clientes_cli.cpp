// tabrivoctl juntar-clientes: its options, the preview it prints, a run and a completed merge
// asked again.
#include <QRegularExpression>

#include "juntar_clientes_apoio.h"

namespace tabrivo::teste::juntarclientes {
namespace {

// Runs the tabrivoctl command against a second installation, "destino", which is filled by
// PovoarDestino, while the origin comes from the base fixture; every check goes through the
// process's exit code, its stdout and stderr, and database snapshots.
class JuntarClientesCli : public JuntarClientesTeste {
 protected:
  // The base SetUp must succeed first, because the origin and the helpers used below come from it;
  // after a fatal failure there, stopping here avoids a second, misleading failure.
  void SetUp() override {
    JuntarClientesTeste::SetUp();
    if (HasFatalFailure()) return;
    destino = &NovaInstalacao(QStringLiteral("destino"));
    PovoarDestino(destino->ligacao, destino->raiz);
  }

  // Builds a complete, valid command line aimed at destino; `mais` is appended at the end. Items
  // 0–2 are the subcommand and --origem with its value, and items 3–6 are the two --gestor pairs,
  // so mid(0, 3) + mid(7) gives the same line with no manager at all.
  QStringList Argumentos(const QStringList& mais = {}) const {
    return QStringList{QStringLiteral("juntar-clientes"), QStringLiteral("--origem"), origem->bd,
                       QStringLiteral("--gestor"), kAna, QStringLiteral("--gestor"), kOneil,
                       QStringLiteral("--pasta-documentos"), origem->raiz, QStringLiteral("--pasta-temporaria"),
                       destino->central + QStringLiteral("/temporaria"), QStringLiteral("--campo-clientes"),
                       QStringLiteral("campo6")} +
           mais;
  }

  numeracao::Instalacao* destino = nullptr;
};

}  // namespace

TEST_F(JuntarClientesCli, OpcoesErradasNaoChegamABaseDeDados) {
  numeracao::Pronta p = numeracao::Preparar(*destino);
  // Each case is a command line that the option parser must reject on its own, paired with the
  // text that stderr has to contain.
  const struct {
    QStringList argumentos;
    const char* erro;
  } casos[] = {
      {{QStringLiteral("juntar-clientes"), QStringLiteral("--gestor"), kAna}, "Falta --origem."},
      {Argumentos({QStringLiteral("--continuar"), QStringLiteral("--recomecar")}), "--continuar e --recomecar excluem-se."},
      {Argumentos({QStringLiteral("--primeiro-cliente"), QStringLiteral("4x")}),
       "O primeiro cliente tem de ter um valor numérico."},
  };
  // One snapshot taken before all the cases, so a single comparison at the end covers every
  // rejected run.
  const Foto antes = FotoBaseDados(destino->ligacao);
  for (const auto& c : casos) {
    const ResultadoProcesso r = p.Correr(c.argumentos);
    // Exit code 2 marks an error in the options, which is told apart from the engine's own refusal
    // (code 1) below.
    EXPECT_EQ(r.codigo, 2) << Relatorio(r);
    EXPECT_TRUE(r.erros.contains(QString::fromUtf8(c.erro))) << Relatorio(r);
  }
  // Without managers the engine says so, and nothing changes.
  const ResultadoProcesso r = p.Correr(Argumentos().mid(0, 3) + Argumentos().mid(7));
  // With no --gestor the options parse, so the engine runs, refuses with kSemResponsaveis and
  // exits with 1.
  EXPECT_EQ(r.codigo, 1) << Relatorio(r);
  EXPECT_TRUE(r.erros.contains(kSemResponsaveis)) << Relatorio(r);
  EXPECT_EQ(numeracao::DiferencasFoto(antes, FotoBaseDados(destino->ligacao)), "");
}

TEST_F(JuntarClientesCli, SimularImprimeOMapaAsLinhasEAsPastasSemMudarNada) {
  numeracao::Pronta p = numeracao::Preparar(*destino);
  const Foto antes = FotoBaseDados(destino->ligacao);
  const Arvore arvore = ArvorePastas(destino->raiz);
  const ResultadoProcesso s = p.Correr(Argumentos({QStringLiteral("--simular")}));
  ASSERT_EQ(s.codigo, 0) << Relatorio(s);
  // Each preview row is a name, a tab and a value, so whole-line matches are enough; empty lines
  // are dropped.
  const QStringList linhas = s.saida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (const char* l : {"clientes\t3", "processos\t4", "processo deixado\t0002.0005", "clientes\t3", "processos\t4",
                        "contasc\t6", "popups\t11"})
    EXPECT_TRUE(linhas.contains(QString::fromUtf8(l))) << l << "\n" << Relatorio(s);
  // Exactly one folder row maps the origin's 0003/0003.0002'b to 00043/00043.0002'b, which shows
  // that the apostrophe in a process code survives into the new path.
  EXPECT_EQ(linhas.filter(QRegularExpression(QStringLiteral("^pasta\t.*/0003/0003\\.0002'b\t.*/00043/00043\\.0002'b$"))).size(), 1)
      << Relatorio(s);
  // There are seven folder rows in all, the same count of folders the engine test expects a real
  // merge to copy.
  EXPECT_EQ(linhas.filter(QRegularExpression(QStringLiteral("^pasta\t"))).size(), 7);
  EXPECT_EQ(numeracao::DiferencasFoto(antes, FotoBaseDados(destino->ligacao)), "");
  EXPECT_EQ(numeracao::DiferencasArvore(arvore, ArvorePastas(destino->raiz)), "");

  // The run prints the same rows per table it publishes; asked again (--sim), it has ended.
  const ResultadoProcesso r = p.Correr(Argumentos({QStringLiteral("--primeiro-cliente"), QStringLiteral("00050")}));
  // With --primeiro-cliente 00050 the new codes start at 00050 rather than after the target's
  // highest code.
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  EXPECT_TRUE(r.erros.contains(kTerminado)) << Relatorio(r);
  // The origin's clients take 00050, 00051 and 00052 in the order of their old codes 0001, 0003
  // and 0010, and --campo-clientes campo6 keeps "z" + the old code.
  EXPECT_EQ(LinhasConsulta(destino->ligacao, QStringLiteral("select codcliente, campo6 from clientes where nome like "
                                                            "'Origem%' order by 1")),
            (QStringList{QStringLiteral("00050|z0001"), QStringLiteral("00051|z0003"), QStringLiteral("00052|z0010")}));
  const Foto feita = FotoBaseDados(destino->ligacao);
  // --sim answers yes to continuing the merge that was found; because that merge has ended, the
  // run reports so, exits with 0 and writes nothing.
  const ResultadoProcesso outra = p.Correr(Argumentos({QStringLiteral("--sim")}));
  EXPECT_EQ(outra.codigo, 0) << Relatorio(outra);
  EXPECT_TRUE(outra.erros.contains(QStringLiteral("A junção já tinha terminado. Nada foi alterado."))) << Relatorio(outra);
  EXPECT_EQ(numeracao::DiferencasFoto(feita, FotoBaseDados(destino->ligacao)), "");
}

}  // namespace tabrivo::teste::juntarclientes
