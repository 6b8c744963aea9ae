// tabrivoctl juntar-processos against the test server and a real document tree.
#include <QDirIterator>

#include "cli/InstalacaoTeste.h"
#include "juntar_apoio.h"
#include "support/BarraProgresso.h"
#include "verificar_apoio.h"

namespace tabrivo::teste {
namespace {

class JuntarCli : public JuntarTeste {
 protected:
  void SetUp() override {
    JuntarTeste::SetUp();
    if (HasFatalFailure()) return;
    Cliente(QStringLiteral("00001"));
    // Client 00023 already holds 00023.0005, so processes moved there take the numbers that follow
    // it.
    Cliente(QStringLiteral("00023"));
    Processos(QStringLiteral("00023"), {"00023.0005"});
    // "00001.0001 A" is a lettered variant of 00001.0001; the expected plan gives it 00023.0006A,
    // beside its base process.
    Processos(QStringLiteral("00001"), {"00001.0001", "00001.0001 A", "00001.0002"});
    PastaProcesso(QStringLiteral("00001"), QStringLiteral("00001.0001"));
    for (const char* p : {"00001.0001", "00001.0001 A", "00001.0002"})
      Executar(ligacao, QStringLiteral("insert into agenda (codprocesso, codcliente) values (?, '00001')"),
               {QString::fromLatin1(p)});
    Documento(QStringLiteral("00001"), QStringLiteral("00001.0001"),
              QStringLiteral("Pendentes\\00001\\00001.0001\\doc.txt"));
    // Writes the connection settings the tabrivoctl process reads to reach the test database.
    inst.EscreverLigacao(definicoes);
  }

  // Everything a run could change: rows and the document tree.
  QStringList Estado() {
    QStringList r = Linhas(QStringLiteral("select codprocesso, codcliente from processos order by 1"));
    r << Linhas(QStringLiteral("select codprocesso, codcliente from agenda order by 1"));
    r << Linhas(QStringLiteral("select codprocesso, codcliente, caminho from arqdoc order by 1"));
    // Paths are absolute and sorted, because the iterator's order is not fixed and snapshots must
    // compare equal.
    QDirIterator it(raiz, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList ficheiros;
    while (it.hasNext()) ficheiros << it.next();
    ficheiros.sort();
    return r + ficheiros;
  }

  ResultadoProcesso Juntar(const QStringList& extra) {
    // Origin 00001 and destination 00023 are fixed; each test appends only its own options.
    return inst.CorrerAdmin(QStringList{QStringLiteral("juntar-processos"), QStringLiteral("--origem"),
                                        QStringLiteral("00001"), QStringLiteral("--destino"),
                                        QStringLiteral("00023")} +
                            extra);
  }

  InstalacaoTeste inst;
};

TEST_F(JuntarCli, SimulatePrintsThePlanAndChangesNothing) {
  const QStringList antes = Estado();
  const ResultadoProcesso r = Juntar({QStringLiteral("--simular")});
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  for (const QString& linha :
       {QStringLiteral("Processos a mover: 3\n"), QStringLiteral("processo\t00001.0001\t00023.0006\n"),
        QStringLiteral("processo\t00001.0001 A\t00023.0006A\n"),
        QStringLiteral("processo\t00001.0002\t00023.0007\n"), QStringLiteral("linhas\tprocessos\t3\n"),
        QStringLiteral("linhas\tagenda\t3\n"), QStringLiteral("linhas\tarqdoc\t1\n"),
        QStringLiteral("linhas\tarqdoc.caminho\t1\n"), QStringLiteral("Pastas a mover: 1\n"),
        QStringLiteral("pasta\t") + raiz + QStringLiteral("/00001/00001.0001 -> ") + raiz +
            QStringLiteral("/00023/00023.0006\n")})
    EXPECT_TRUE(r.saida.contains(linha)) << linha.toStdString() << "\n" << Relatorio(r);
  // A simulation must leave rows, folders and files exactly as they were.
  EXPECT_EQ(Estado(), antes);
  // No activity log appears either.
  EXPECT_FALSE(QFileInfo::exists(inst.Pasta() + QStringLiteral("/tabrivo.log")));
}

TEST_F(JuntarCli, AsksFirstThenMovesWithProgress) {
  const QStringList antes = Estado();
  // Answering no to the confirmation exits with code 1 and changes nothing.
  const ResultadoProcesso nao = Juntar({QStringLiteral("--nao")});
  EXPECT_EQ(nao.codigo, 1) << Relatorio(nao);
  EXPECT_TRUE(nao.erros.contains("Confirma a junção dos processos?")) << Relatorio(nao);
  EXPECT_TRUE(nao.erros.contains("Operação cancelada.")) << Relatorio(nao);
  EXPECT_EQ(Estado(), antes);

  // Findings of the consistency check taken before the move; afterwards none may be new.
  const QStringList achados = AchadosVerificacao(ligacao, raiz);
  const ResultadoProcesso sim =
      Juntar({QStringLiteral("--sim"), QStringLiteral("--inicial"), QStringLiteral("0001"),
              QStringLiteral("--final"), QStringLiteral("0001Z")});
  ASSERT_EQ(sim.codigo, 0) << Relatorio(sim);
  EXPECT_TRUE(sim.erros.contains("A mover o processo 00001.0001 para 00023.0006 (1 de 2)")) << Relatorio(sim);
  EXPECT_TRUE(sim.erros.contains("Operação terminada com sucesso.")) << Relatorio(sim);
  EXPECT_EQ(UltimaBarra(sim.erros), "2/2 100%") << Relatorio(sim);
  EXPECT_EQ(ProcessosDe(QStringLiteral("00001")), QStringList({"00001.0002"}));
  EXPECT_EQ(ProcessosDe(QStringLiteral("00023")), QStringList({"00023.0005", "00023.0006", "00023.0006A"}));
  // The stored path is rewritten to the new client and process code along with the folder move.
  EXPECT_EQ(Linhas(QStringLiteral("select caminho from arqdoc")),
            QStringList({"Pendentes\\00023\\00023.0006\\doc.txt"}));
  EXPECT_EQ(Conteudo(raiz + QStringLiteral("/00023/00023.0006/doc.txt")), "00001.0001");
  EXPECT_EQ(AchadosNovos(achados, AchadosVerificacao(ligacao, raiz)), "");
}

TEST_F(JuntarCli, WrongUseAndRefusals) {
  const QStringList antes = Estado();
  const ResultadoProcesso semDestino = inst.CorrerAdmin(
      {QStringLiteral("juntar-processos"), QStringLiteral("--origem"), QStringLiteral("00001")});
  // A missing --destino is a usage error, exit code 2, kept apart from the refusals below, which
  // exit with 1.
  EXPECT_EQ(semDestino.codigo, 2) << Relatorio(semDestino);

  const struct {
    const char *origem, *destino, *mensagem;
  } casos[] = {
      {"00001", "00001", "Os dois clientes não podem ser os mesmos."},
      {"00001", "00099", "O cliente \"00099\" não existe."},
  };
  for (const auto& c : casos) {
    const ResultadoProcesso r = inst.CorrerAdmin(
        {QStringLiteral("juntar-processos"), QStringLiteral("--sim"), QStringLiteral("--origem"),
         QString::fromLatin1(c.origem), QStringLiteral("--destino"), QString::fromLatin1(c.destino)});
    // Both refusals come even with --sim, so the check happens after the confirmation has been
    // given.
    EXPECT_EQ(r.codigo, 1) << Relatorio(r);
    EXPECT_TRUE(r.erros.contains(QString::fromUtf8(c.mensagem))) << Relatorio(r);
  }
  // None of these runs may change anything.
  EXPECT_EQ(Estado(), antes);
}

}  // namespace
}  // namespace tabrivo::teste
