// tabrivoctl separar against the test server and a real document tree: the preview, the
// confirmation answered on the command line, usage errors, and runs killed at chosen
// points (as if the machine stopped) and continued.
#include <QSqlQuery>

#include "separar_apoio.h"

namespace tabrivo::teste::separar {
namespace {

class SepararCli : public SepararTeste {
 protected:
  QStringList Argumentos(const Outra& o, const QStringList& mais = {}) const {
    QStringList a = {QStringLiteral("separar"), QStringLiteral("--bd-nova"), o.p.bdNova, QStringLiteral("--pasta-destino"),
                     o.p.pastaDestino};
    for (const QString& g : o.p.gestores) a << QStringLiteral("--gestor") << g;
    return a + mais;
  }
};

TEST_F(SepararCli, SimularNaoPerguntaNemMuda) {
  Outra o = NovaCopia(QStringLiteral("sim"));
  o.p.gestores = {kAna, kOneil};
  numeracao::EscreverFicheiro(o.p.pastaDestino + "/00004/ja.txt", "x");
  const Foto antes = FotoBaseDados(o.i->ligacao);
  const Arvore arvore = ArvorePastas(o.i->raiz);
  numeracao::Pronta p = numeracao::Preparar(*o.i);
  const ResultadoProcesso r = p.Correr(Argumentos(o, {QStringLiteral("--simular")}));
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  const QStringList linhas = r.saida.split('\n', Qt::SkipEmptyParts);
  EXPECT_EQ(linhas.value(0), QStringLiteral("tabela\tnova\tfica"));
  // contas: the three clients' rows and the one of their process without client go, the row
  // without code is in both; agenda: the entries of Ana without client or process go, Carla's
  // stay, and those on a process go with it.
  for (const char* l : {"clientes\t3\t3", "processos\t3\t3", "configadvogados\t2\t2", "contas\t5\t5", "agenda\t6\t7",
                        "planoslinhas\t6\t6", "departamentos\t1\t1", "clientes\t3"})
    EXPECT_TRUE(linhas.contains(QString::fromUtf8(l))) << l << "\n" << r.saida.toStdString();
  EXPECT_TRUE(linhas.contains("pasta\t" + o.i->raiz + "/00001\t" + o.p.pastaDestino + "/00001")) << r.saida.toStdString();
  EXPECT_TRUE(linhas.contains("pasta com destino existente\t" + o.i->raiz + "/00004\t" + o.p.pastaDestino + "/00004"));
  EXPECT_FALSE(r.erros.contains(QStringLiteral("->"))) << "asked: " << r.erros.toStdString();
  EXPECT_EQ(numeracao::DiferencasFoto(antes, FotoBaseDados(o.i->ligacao)), "");
  EXPECT_EQ(numeracao::DiferencasArvore(arvore, ArvorePastas(o.i->raiz)), "");
  EXPECT_FALSE(ExisteBaseDados(o.i->ligacao, o.p.bdNova));
}

TEST_F(SepararCli, ConfirmacaoELinhaDeComando) {
  Outra o = NovaCopia(QStringLiteral("cmd"));
  numeracao::Pronta p = numeracao::Preparar(*o.i);
  const Foto antes = FotoBaseDados(o.i->ligacao);
  const struct {
    QStringList argumentos;
    int codigo;
    const char* texto;
  } usos[] = {
      {{QStringLiteral("separar"), QStringLiteral("--pasta-destino"), o.p.pastaDestino}, 2, "Falta --bd-nova."},
      {Argumentos(o, {QStringLiteral("--sem-informacao"), QStringLiteral("--sem-documentos")}), 2, "excluem-se"},
      {Argumentos(o, {QStringLiteral("--nao")}), 1, "Operação cancelada."},
      {{QStringLiteral("separar"), QStringLiteral("--bd-nova"), o.p.bdNova, QStringLiteral("--pasta-destino"),
        o.p.pastaDestino, QStringLiteral("--sim")},
       1,
       "Tem de indicar o gestor"},
  };
  for (const auto& u : usos) {
    const ResultadoProcesso r = p.Correr(u.argumentos);
    EXPECT_EQ(r.codigo, u.codigo) << Relatorio(r);
    EXPECT_TRUE(r.erros.contains(QString::fromUtf8(u.texto))) << Relatorio(r);
  }
  EXPECT_EQ(numeracao::DiferencasFoto(antes, FotoBaseDados(o.i->ligacao)), "");

  const QStringList achados = AchadosVerificacao(o.i->ligacao, o.i->raiz);
  const ResultadoProcesso r = p.Correr(Argumentos(o, {QStringLiteral("--sim")}));
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  EXPECT_TRUE(r.erros.contains(kConfirmar + QStringLiteral(" -> sim"))) << Relatorio(r);
  EXPECT_TRUE(r.erros.contains(kTerminado));
  EXPECT_EQ(LinhasConsulta(o.i->ligacao, QStringLiteral("select codcliente from clientes order by 1")),
            (QStringList{"00004", "00005", "00006"}));
  EXPECT_EQ(AchadosNovos(achados, AchadosVerificacao(o.i->ligacao, o.i->raiz)), "");
  EXPECT_EQ(AchadosNovos(achados, AchadosDe(o.p.bdNova, o.p.pastaDestino)), "");
  // Once more: the new database exists now.
  const ResultadoProcesso outra = p.Correr(Argumentos(o, {QStringLiteral("--sim")}));
  EXPECT_EQ(outra.codigo, 1);
  EXPECT_TRUE(outra.erros.contains(kBaseDadosExiste)) << Relatorio(outra);
}

// Killed while copying, while rewriting the new database, in the middle of the source's cut
// and in the middle of the folders: the source is whole or cut completely, every document
// is in one tree, and the continued run ends as the uninterrupted one.
TEST_F(SepararCli, MortaEmVariosPontosEContinuadaDaOMesmoFim) {
  Outra ref = NovaCopia(QStringLiteral("ref"));
  const Foto antes = SemPlano(FotoBaseDados(ref.i->ligacao));
  const Arvore arvoreAntes = ArvorePastas(ref.i->raiz);
  const QStringList achados = AchadosVerificacao(ref.i->ligacao, ref.i->raiz);
  InteracaoTeste ri;
  ri.respostas = {Resposta::Sim};
  ASSERT_TRUE(CorrerEm(ref, ri).terminado);
  const Foto fotoNova = FotoDe(ref.p.bdNova), fotoOrigem = FotoBaseDados(ref.i->ligacao);
  const Arvore arvoreDestino = ArvorePastas(ref.p.pastaDestino), arvoreRaiz = ArvorePastas(ref.i->raiz);
  auto indice = [&](const char* inicio, int mais) {
    for (qsizetype k = 0; k < ri.progresso.size(); ++k)
      if (ri.progresso[k].startsWith(QString::fromUtf8(inicio))) return static_cast<int>(k) + 1 + mais;
    ADD_FAILURE() << inicio;
    return 0;
  };
  const struct {
    const char* onde;
    std::vector<int> mortes;  // later kills are in continuations
    bool origemCortada;       // after the first kill
  } casos[] = {
      {"a copiar", {indice("A copiar a tabela", 4)}, false},
      {"a reescrever a base de dados nova", {indice("A actualizar o responsável", 1)}, false},
      {"a meio do corte da origem", {indice("A retirar da origem", 6)}, false},
      {"a meio das pastas", {indice("Pasta ", 1)}, true},
      {"duas vezes", {indice("A copiar a tabela", 10), indice("A retirar da origem", 2) - indice("A copiar a tabela", 0)},
       false},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.onde);
    Outra o = NovaCopia(QStringLiteral("m%1").arg(n++));
    numeracao::Pronta p = numeracao::Preparar(*o.i);
    bool primeira = true;
    for (const int morte : c.mortes) {
      const ResultadoProcesso morta =
          p.Correr(Argumentos(o, {primeira ? QStringLiteral("--sim") : QStringLiteral("--continuar")}), morte);
      ASSERT_EQ(morta.codigo, -1) << "not killed at " << morte << "\n" << Relatorio(morta);
      if (primeira) {
        EXPECT_EQ(numeracao::DiferencasFoto(c.origemCortada ? fotoOrigem : antes, SemPlano(FotoBaseDados(o.i->ligacao))),
                  "");
        // Every document in exactly one of the two trees.
        Arvore juntas = ArvorePastas(o.i->raiz);
        const Arvore destino = ArvorePastas(o.p.pastaDestino);
        for (auto it = destino.cbegin(); it != destino.cend(); ++it)
          if (it.value() != QStringLiteral("<pasta>")) {
            EXPECT_FALSE(juntas.contains(it.key())) << it.key().toStdString();
            juntas.insert(it.key(), it.value());
          }
        for (auto it = arvoreAntes.cbegin(); it != arvoreAntes.cend(); ++it)
          if (it.value() != QStringLiteral("<pasta>")) EXPECT_EQ(juntas.value(it.key()), it.value()) << it.key().toStdString();
      }
      primeira = false;
    }
    const ResultadoProcesso fim = p.Correr(Argumentos(o, {QStringLiteral("--continuar")}));
    ASSERT_EQ(fim.codigo, 0) << Relatorio(fim);
    EXPECT_EQ(numeracao::DiferencasFoto(fotoNova, FotoDe(o.p.bdNova)), "");
    EXPECT_EQ(numeracao::DiferencasFoto(fotoOrigem, FotoBaseDados(o.i->ligacao)), "");
    EXPECT_EQ(numeracao::DiferencasArvore(arvoreDestino, ArvorePastas(o.p.pastaDestino)), "");
    EXPECT_EQ(numeracao::DiferencasArvore(arvoreRaiz, ArvorePastas(o.i->raiz)), "");
    EXPECT_EQ(AchadosNovos(achados, AchadosVerificacao(o.i->ligacao, o.i->raiz)), "");
    EXPECT_EQ(AchadosNovos(achados, AchadosDe(o.p.bdNova, o.p.pastaDestino)), "");
  }
}

}  // namespace
}  // namespace tabrivo::teste::separar
