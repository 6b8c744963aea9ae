// tabrivoctl juntar-clientes killed at chosen points (as if the machine stopped: making the
// mapping, staging, converting, copying folders, publishing), then continued: the target
// ends as after an uninterrupted merge, the live tables never hold half a merge, and the
// origin's database and tree are never written.
#include <QRegularExpression>

#include "juntar_clientes_apoio.h"

namespace tabrivo::teste::juntarclientes {
namespace {

class JuntarClientesMorte : public JuntarClientesTeste {
 protected:
  QStringList Argumentos(const numeracao::Instalacao& d, const QStringList& mais = {}) const {
    return QStringList{QStringLiteral("juntar-clientes"), QStringLiteral("--origem"), origem->bd,
                       QStringLiteral("--gestor"), kAna, QStringLiteral("--gestor"), kOneil,
                       QStringLiteral("--pasta-documentos"), origem->raiz, QStringLiteral("--pasta-temporaria"),
                       d.central + QStringLiteral("/temporaria"), QStringLiteral("--campo-processos"),
                       QStringLiteral("campo6")} +
           mais;
  }
};

}  // namespace

TEST_F(JuntarClientesMorte, MortaEmVariosPontosEContinuadaDaOMesmoFim) {
  numeracao::Instalacao& modelo = NovaInstalacao(QStringLiteral("modelo"));
  PovoarDestino(modelo.ligacao, modelo.raiz);
  const Foto fotoOrigem = FotoBaseDados(origem->ligacao);
  const Arvore arvoreOrigem = ArvorePastas(origem->raiz);
  const Foto fotoModelo = FotoBaseDados(modelo.ligacao);
  const QStringList achadosAntes = AchadosVerificacao(modelo.ligacao, modelo.raiz);

  numeracao::Pronta ref = numeracao::Preparar(CopiaDe(modelo, QStringLiteral("ref")));
  const ResultadoProcesso r = ref.Correr(Argumentos(*ref.i));
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  EXPECT_EQ(AchadosNovos(achadosAntes, AchadosVerificacao(ref.i->ligacao, ref.i->raiz)), "");
  const Foto fotoRef = FotoBaseDados(ref.i->ligacao);
  const Arvore arvoreRef = ArvorePastas(ref.i->raiz);
  // The progress reports: four of the mapping, one per staged table, one per conversion
  // statement, one per client's folders, then one per published table.
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("A converter os códigos \\(1 de (\\d+)\\)")).match(r.erros);
  ASSERT_TRUE(m.hasMatch()) << Relatorio(r);
  const int mapa = 4, copias = static_cast<int>(TabelasJuntadasTeste().size()), conversao = m.captured(1).toInt(),
            pastas = 3;
  const struct {
    const char* onde;
    std::vector<int> mortes;  // the progress report of each kill; later kills are in continuations
  } casos[] = {
      {"a fazer o mapa", {2}},
      {"com o mapa feito", {mapa}},
      {"a copiar as tabelas", {mapa + 10}},
      {"a converter", {mapa + copias + conversao / 2}},
      {"nas pastas", {mapa + copias + conversao + 2}},
      {"a publicar", {mapa + copias + conversao + pastas + 6}},
      {"duas vezes", {mapa + copias + 3, conversao + pastas + 2}},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.onde);
    numeracao::Pronta p = numeracao::Preparar(CopiaDe(modelo, QStringLiteral("m%1").arg(n++)));
    bool primeira = true;
    for (const int morte : c.mortes) {
      const ResultadoProcesso morta =
          p.Correr(Argumentos(*p.i, primeira ? QStringList() : QStringList{QStringLiteral("--continuar")}), morte);
      ASSERT_EQ(morta.codigo, -1) << "not killed at " << morte << "\n" << Relatorio(morta);
      primeira = false;
      // Never half a merge in the live tables.
      EXPECT_EQ(numeracao::DiferencasFoto(SemTrabalho(fotoModelo), SemTrabalho(FotoBaseDados(p.i->ligacao))), "");
    }
    const ResultadoProcesso fim = p.Correr(Argumentos(*p.i, {QStringLiteral("--continuar")}));
    ASSERT_EQ(fim.codigo, 0) << Relatorio(fim);
    EXPECT_EQ(numeracao::DiferencasFoto(fotoRef, FotoBaseDados(p.i->ligacao)), "");
    EXPECT_EQ(numeracao::DiferencasArvore(arvoreRef, ArvorePastas(p.i->raiz)), "");
  }
  EXPECT_EQ(numeracao::DiferencasFoto(fotoOrigem, FotoBaseDados(origem->ligacao)), "");
  EXPECT_EQ(numeracao::DiferencasArvore(arvoreOrigem, ArvorePastas(origem->raiz)), "");
}

}  // namespace tabrivo::teste::juntarclientes
