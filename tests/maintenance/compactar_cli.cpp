// tabrivoctl compactar against the test server and a real document tree.
#include <QDir>

#include "cli/InstalacaoTeste.h"
#include "juntar_apoio.h"
#include "support/BarraProgresso.h"
#include "verificar_apoio.h"

namespace tabrivo::teste {
namespace {

// Fixture with clients 00002 and 00005, leaving gaps at 00001 and 00003 to 00004; 00005 owns
// process 00005.0003 with a folder on disk, and the connection settings are written into the test
// installation so the admin tool reaches the same server.
class CompactarCli : public JuntarTeste {
 protected:
  void SetUp() override {
    JuntarTeste::SetUp();
    if (HasFatalFailure()) return;
    Cliente(QStringLiteral("00002"));
    Cliente(QStringLiteral("00005"));
    Processos(QStringLiteral("00005"), {"00005.0003"});
    PastaProcesso(QStringLiteral("00005"), QStringLiteral("00005.0003"));
    inst.EscreverLigacao(definicoes);
  }

  // Runs the admin tool with "compactar" as its first argument, followed by the given options.
  ResultadoProcesso Compactar(const QStringList& extra) {
    return inst.CorrerAdmin(QStringList{QStringLiteral("compactar")} + extra);
  }

  InstalacaoTeste inst;
};

TEST_F(CompactarCli, SimulatePrintsOldAndNewCodesAndChangesNothing) {
  const ResultadoProcesso r = Compactar({QStringLiteral("--simular")});
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  // One tab-separated line per client, old code then new; the table must be unchanged and no .sql
  // backup written.
  EXPECT_EQ(r.saida, QStringLiteral("cliente\t00002\t00001\ncliente\t00005\t00002\n")) << Relatorio(r);
  EXPECT_EQ(Linhas(QStringLiteral("select codcliente from clientes order by 1")),
            (QStringList{"00002", "00005"}));
  EXPECT_TRUE(QDir(inst.Pasta()).entryList({QStringLiteral("*.sql")}).isEmpty());
}

TEST_F(CompactarCli, BacksUpThenCompactsWithFoldersAndOldCodes) {
  const QString progresso = inst.Pasta() + QStringLiteral("/progresso.txt");
  const QStringList achados = AchadosVerificacao(ligacao, raiz);
  const ResultadoProcesso r =
      Compactar({QStringLiteral("--mover-pastas"), QStringLiteral("--campo-clientes"),
                 QStringLiteral("campo6"), QStringLiteral("--ficheiro-progresso"), progresso});
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  // Exactly one .sql file, the backup taken before compacting. campo6 keeps each old code, and
  // process 00005.0003 becomes 00002.0001 with its folder contents moved.
  EXPECT_EQ(QDir(inst.Pasta()).entryList({QStringLiteral("*.sql")}).size(), 1) << Relatorio(r);
  EXPECT_EQ(Linhas(QStringLiteral("select codcliente, campo6 from clientes order by 1")),
            (QStringList{"00001|00002", "00002|00005"}));
  EXPECT_EQ(ProcessosDe(QStringLiteral("00002")), QStringList{"00002.0001"});
  EXPECT_EQ(Conteudo(raiz + QStringLiteral("/00002/00002.0001/doc.txt")), QStringLiteral("00005.0003"));
  EXPECT_TRUE(Conteudo(progresso).contains(QStringLiteral("Processamento terminado.")));
  // With a progress file given, no log file is left in the installation folder; the last progress
  // bar on stderr reads 2/2.
  EXPECT_FALSE(QFile::exists(inst.Pasta() + QStringLiteral("/tabrivo_compactacao.log")));
  EXPECT_EQ(UltimaBarra(r.erros), "2/2 100%") << Relatorio(r);
  // The old client folder 00005 is left empty behind, for "Pastas sem Cliente" to remove.
  EXPECT_EQ(AchadosNovos(achados, AchadosVerificacao(ligacao, raiz), {"00005"}), "");

  // Asking to continue and to restart at the same time is rejected with exit code 2.
  const ResultadoProcesso uso = Compactar({QStringLiteral("--continuar"), QStringLiteral("--recomecar")});
  EXPECT_EQ(uso.codigo, 2) << Relatorio(uso);
}

}  // namespace
}  // namespace tabrivo::teste
