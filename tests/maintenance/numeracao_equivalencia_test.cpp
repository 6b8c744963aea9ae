// The renumbering converts its plan in one set-based database pass and then the folders
// code by code. Its end must be that of the conversion code by code, each code through
// MudarCodigoProcesso / MudarCodigoCliente and the folder routines: the same database, the
// same folders, the same run-log lines.
#include <QSqlQuery>

#include "maintenance/MudarCodigo.h"
#include "maintenance/MudarPasta.h"
#include "numeracao_apoio.h"

namespace tabrivo::teste::numeracao {
namespace {

class NumeracaoEquivalencia : public NumeracaoTeste {
 protected:
  bool ComEsquema() const override { return false; }

  // Awkward records beside the generated ones: quotes, "%" and "_", a process without its
  // client, a client outside the plan holding a code the plan would hand out, a client and
  // a process with the same code text, a document kept under another client's folder, a
  // path whose root is spelled in lower case.
  static void Extras(Instalacao& i) {
    Ligacao& l = i.ligacao;
    const QString c1 = LinhasConsulta(l, QStringLiteral("select min(codcliente) from processos")).value(0);
    const QString c2 =
        LinhasConsulta(l, QStringLiteral("select min(codcliente) from clientes where codcliente <> ?"), {c1})
            .value(0);
    const QString p1 =
        LinhasConsulta(l, QStringLiteral("select min(codprocesso) from processos where codcliente = ?"), {c1})
            .value(0);
    const struct {
      const char* cliente;
      const char* processo;  // null: none
      bool comCliente;       // the client row exists
    } registos[] = {
        {"C2002.7'%_", "2002.8'x", true}, {"C2002.7", "2002.8_%", true}, {"C1991.77", "1991.5", false},
        {"0002", "0002.001", true},       {"C1990.1", "S1990.99", true}, {"S1990.99", nullptr, true},
    };
    for (const auto& r : registos) {
      const QString c = QString::fromUtf8(r.cliente);
      if (r.comCliente) NumeracaoTeste::Cliente(l, c);
      Executar(l, QStringLiteral("insert into popups (tabela, chave) values ('clientes', ?)"), {c});
      Documento(l, i.raiz, c, QString(), QStringLiteral("Pendentes\\%1\\GERAL\\g.pdf").arg(c));
      if (!r.processo) continue;
      const QString p = QString::fromUtf8(r.processo);
      NumeracaoTeste::Processo(l, p, c);
      Executar(l, QStringLiteral("insert into popups (tabela, chave) values ('processos', ?)"), {p});
      Executar(l, QStringLiteral("insert into logs (codcliente, codprocesso) values (?, ?)"), {c, p});
      Documento(l, i.raiz, c, p, QStringLiteral("Pendentes\\%1\\%2\\%2.pdf").arg(c, p));
    }
    Documento(l, i.raiz, c1, p1, QStringLiteral("Pendentes\\%1\\%2\\alheio.pdf").arg(c2, p1));
    Executar(l, QStringLiteral("insert into arqdoc (codcliente, caminho) values (?, ?)"),
             {c1, QStringLiteral("pendentes\\%1\\GERAL\\minusculas.pdf").arg(c1)});
  }

  // Lines of the run log written while fazer runs, its own path left out and each
  // document root written as <raiz>.
  QStringList ComLog(const Instalacao& i, const std::function<void(LogExecucao*)>& fazer) {
    const QString pastaLog = pasta->filePath(QStringLiteral("log_") + i.bd);
    EXPECT_TRUE(QDir().mkpath(pastaLog));
    qputenv("TABRIVO_PASTA", pastaLog.toUtf8());
    LogExecucao log;
    log.Iniciar(QStringLiteral("MUDANUMERACAO_"));
    fazer(&log);
    log.Terminar();
    QStringList linhas = LinhasLogs(pastaLog).mid(1);
    for (QString& l : linhas) l.replace(i.raiz, QStringLiteral("<raiz>"));
    return linhas;
  }

  static ParametrosMudarNumeracao Parametros(const Instalacao& i) {
    ParametrosMudarNumeracao p;
    p.digitosCliente = QStringLiteral("4");
    p.digitosProcesso = QStringLiteral("3");
    p.campoClientes = QStringLiteral("campo6");
    p.campoProcessos = QStringLiteral("campo6");
    p.raizDocumentos = i.raiz;
    return p;
  }

  // The conversion as the old tool did it: code by code, every statement on its own.
  static void CodigoACodigo(Instalacao& i, const PlanoNumeracao& plano, LogExecucao* log) {
    Ligacao& l = i.ligacao;
    SistemaFicheiros fs;
    for (const char* linha : {"Verifica numeração", "Verifica existencia tabelas temporarias",
                              "Cria Tabelas Temporarias", "Cria fichas de clientes inexistentes"})
      EscreverLogExecucao(log, QString::fromUtf8(linha));
    Executar(
        l, QStringLiteral("insert into clientes (codcliente, nome, historico,iva,vh) select distinct "
                          "codcliente,'Cliente Conversão', false,23,0 from processos where not codcliente in "
                          "(select codcliente from clientes)"));
    for (const char* linha : {"Preenche a tabela temporaria de clientes",
                              "Preenche a tabela temporaria de processos", "Muda a numeração dos processos"})
      EscreverLogExecucao(log, QString::fromUtf8(linha));
    QString anterior;
    for (const LinhaPlanoNumeracao& p : plano.processos) {
      QString origem;
      if (p.clienteAntigo != anterior) {
        MudarPastaGeral(fs, QString(), QString(), p.clienteAntigo, p.clienteNovo, origem, QString(), true,
                        i.raiz, log);
        anterior = p.clienteAntigo;
      }
      MudarCodigoProcesso(l, p.antigo, p.novo, QString(), p.clienteAntigo, p.clienteNovo, false, log);
      origem.clear();
      MudarPastaProcesso(fs, p.antigo, p.novo, p.clienteAntigo, p.clienteNovo, origem, QString(), true,
                         i.raiz, log);
      Executar(l, QStringLiteral("update processos set campo6=? where codprocesso = ?"), {p.antigo, p.novo});
    }
    EscreverLogExecucao(log, QStringLiteral("Muda a numeração dos clientes"));
    for (const LinhaPlanoNumeracao& c : plano.clientes) {
      MudarCodigoCliente(l, c.antigo, c.novo, QString(), log);
      QString origem;
      MudarPastaCliente(fs, c.antigo, c.novo, origem, QString(), false, i.raiz, log);
      Executar(l, QStringLiteral("update clientes set campo6=? where codcliente = ?"), {c.antigo, c.novo});
    }
    Executar(l, QStringLiteral(
                    "update configescritorio set TipoNumeracao=1, DigitosCodCliente=4,DigitosCodProcesso=3"));
  }
};

TEST_F(NumeracaoEquivalencia, IgualAConverterCodigoACodigo) {
  const QStringList opcoes = {QStringLiteral("--clientes"),    QStringLiteral("40"),
                              QStringLiteral("--processos"),   QStringLiteral("160"),
                              QStringLiteral("--dependentes"), QStringLiteral("1500")};
  Instalacao& a = InstalacaoGerada(QStringLiteral("a"), opcoes);
  Extras(a);
  Instalacao& b = CopiaDe(a, QStringLiteral("b"));
  ASSERT_EQ(DiferencasFoto(FotoBaseDados(a.ligacao), FotoBaseDados(b.ligacao)), "");
  ASSERT_EQ(ArvorePastas(a.raiz), ArvorePastas(b.raiz));

  InteracaoTeste ia;
  ResultadoMudarNumeracao ra;
  const QStringList logA = ComLog(a, [&](LogExecucao* log) {
    ParametrosMudarNumeracao p = Parametros(a);
    p.log = log;
    ra = CorrerNumeracao(a.ligacao, ia, p);
  });
  ASSERT_TRUE(ra.terminado);

  ParametrosMudarNumeracao simular = Parametros(b);
  simular.simular = true;
  InteracaoTeste ib;
  const ResultadoMudarNumeracao plano = CorrerNumeracao(b.ligacao, ib, simular);
  ASSERT_GT(plano.plano.processos.size(), 150u);
  const QStringList logB = ComLog(b, [&](LogExecucao* log) { CodigoACodigo(b, plano.plano, log); });

  EXPECT_EQ(DiferencasFoto(FotoBaseDados(a.ligacao), FotoBaseDados(b.ligacao)), "");
  EXPECT_EQ(DiferencasArvore(ArvorePastas(a.raiz), ArvorePastas(b.raiz)), "");
  EXPECT_EQ(DiferencasLinhas(logA, logB), "");
  // The plan skipped the code of the client outside it.
  EXPECT_EQ(
      LinhasConsulta(a.ligacao, QStringLiteral("select count(*) from clientes where codcliente = '0002'")),
      QStringList{"1"});
  EXPECT_EQ(
      LinhasConsulta(a.ligacao, QStringLiteral("select codcliente from clientes where campo6 = 'C1991.77'"))
          .size(),
      1);
}

}  // namespace
}  // namespace tabrivo::teste::numeracao
