// tabrivoctl query: runs one SQL text as the query window does; the rows go to standard
// output as they arrive, or to an XML file.
#include <QByteArray>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "cli/InteracaoCli.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "cli/Terminal.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "query/MotorQuery.h"
#include "query/XmlRecordset.h"

namespace tabrivo::cli {

namespace {

const QString kXml = QStringLiteral("xml");
const QString kMysql = QStringLiteral("mysql");

// A value in a line of tab-separated text: tab, line feed, backslash and NUL escaped with
// a backslash (as the mariadb client does in batch mode), a Null as NULL.
void AcrescentarValor(QByteArray& linha, const LoteLinhas& lote, qsizetype l, int c) {
  if (lote.Nulo(l, c)) {
    linha += "NULL";
    return;
  }
  for (char b : lote.Valor(l, c)) {
    switch (b) {
      case '\t':
        linha += "\\t";
        break;
      case '\n':
        linha += "\\n";
        break;
      case '\\':
        linha += "\\\\";
        break;
      case '\0':
        linha += "\\0";
        break;
      default:
        linha += b;
    }
  }
}

// Rows to standard output, a block at a time.
class ReceptorTexto : public ReceptorQuery {
 public:
  explicit ReceptorTexto(bool mostrar) : mostrar_(mostrar) {}

  void Colunas(const QList<ColunaResultado>& colunas) override {
    if (!mostrar_) return;
    QByteArray cabecalho;
    for (qsizetype i = 0; i < colunas.size(); ++i) {
      if (i) cabecalho += '\t';
      cabecalho += colunas.at(i).nome.toUtf8();
    }
    cabecalho += '\n';
    Escrever(cabecalho);
  }

  void Lote(LotePartilhado lote) override {
    if (!mostrar_) return;
    QByteArray texto;
    texto.reserve(lote->BytesDados() + lote->Linhas() * (lote->Colunas() + 1) + 64);
    for (qsizetype l = 0; l < lote->Linhas(); ++l) {
      for (int c = 0; c < lote->Colunas(); ++c) {
        if (c) texto += '\t';
        AcrescentarValor(texto, *lote, l, c);
      }
      texto += '\n';
    }
    Escrever(texto);
  }

 private:
  static void Escrever(const QByteArray& texto) {
    std::fwrite(texto.constData(), 1, static_cast<std::size_t>(texto.size()), stdout);
    std::fflush(stdout);
  }

  bool mostrar_;
};

// Rows kept for the XML file.
class ReceptorResultado : public ReceptorQuery {
 public:
  void Colunas(const QList<ColunaResultado>& colunas) override { resultado = ResultadoQuery(colunas); }
  void Lote(LotePartilhado lote) override { resultado.Acrescentar(std::move(lote)); }
  ResultadoQuery resultado;
};

// Ctrl+C stops the running statement on the server, as the window's stop does; the run
// then ends with the server's text.
class VigiaInterrupcao {
 public:
  VigiaInterrupcao(const clsLigacaoBD& definicoes, const QString& basedados, qulonglong idLigacao)
      : vigia_(std::async(std::launch::async, [this, definicoes, basedados, idLigacao] {
          while (!fim_) {
            if (InterrupcaoPedida()) {
              try {
                PararQuery(definicoes, basedados, idLigacao);
              } catch (const ErroTabrivo&) {
              }
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
        })) {}
  ~VigiaInterrupcao() {
    fim_ = true;
    vigia_.wait();
  }

 private:
  std::atomic<bool> fim_{false};
  std::future<void> vigia_;
};

class ComandoQuery : public Comando {
 public:
  void DefinirOpcoes(QCommandLineParser& p) override {
    p.addOption({kXml,
                 QStringLiteral("Grava o resultado neste ficheiro XML (formato de recordset ADO) em vez de o "
                                "mostrar. O ficheiro não pode existir."),
                 QStringLiteral("ficheiro")});
    p.addOption(
        {kMysql, QStringLiteral("Liga à base de dados \"mysql\" do servidor em vez da configurada.")});
    p.addPositionalArgument(QStringLiteral("sql"), QStringLiteral("O texto SQL, enviado tal como está."));
  }

  void LerArgumentos(const QCommandLineParser& p, const QStringList& a) override {
    if (a.isEmpty()) throw ErroUso(QStringLiteral("Falta o texto SQL."));
    if (a.size() > 1) throw ErroUso(QStringLiteral("Argumento a mais: \"%1\".").arg(a.at(1)));
    sql_ = a.constFirst();
    mysql_ = p.isSet(kMysql);
    if (p.isSet(kXml)) {
      xml_ = p.value(kXml);
      if (xml_.isEmpty()) throw ErroUso(QStringLiteral("Falta o nome do ficheiro XML."));
    }
  }

  int Executar(Contexto& contexto) override {
    const clsLigacaoBD& definicoes = LigacaoBD();
    const QString basedados = mysql_ ? QStringLiteral("mysql") : definicoes.Basedados();
    Ligacao ligacao = AbrirLigacao(definicoes, basedados);
    MYSQL* mysql = HandleMysql(ligacao);
    const bool registos = ClassificarQuery(sql_) == TipoQuery::Registos;

    ResultadoExecucao r;
    {
      const VigiaInterrupcao vigia(definicoes, basedados, IdLigacao(mysql));
      if (xml_.isEmpty()) {
        Saida().flush();
        ReceptorTexto receptor(registos);
        r = ExecutarQuery(mysql, sql_, receptor);
      } else {
        ReceptorResultado receptor;
        r = ExecutarQuery(mysql, sql_, receptor);
        GravarXmlRecordset(receptor.resultado, xml_, &contexto.interacao);
      }
    }
    if (registos)
      Erros() << r.linhas << " Registo(s)." << Qt::endl;
    else
      Erros() << r.afectados << " Registo(s) afectado(s)." << Qt::endl;
    return SaidaSucesso;
  }

 private:
  QString sql_;
  QString xml_;
  bool mysql_ = false;
};

const Registo<ComandoQuery> registo(
    QStringLiteral("query"), QStringLiteral("Corre um texto SQL como a janela Query BD"),
    QStringLiteral(
        "Um texto que comece por SELECT, SHOW, EXPLAIN ou DESCRIBE devolve registos: saem na saída padrão à\n"
        "medida que chegam, separados por tabulações, com uma linha de cabeçalho (tabulação, mudança de\n"
        "linha, \\ e NUL escritos \\t, \\n, \\\\ e \\0; um valor nulo como NULL); a saída de erros recebe\n"
        "\"N Registo(s).\". Qualquer outro texto é um comando: a saída de erros recebe\n"
        "\"N Registo(s) afectado(s).\". Com --xml, o resultado vai para o ficheiro. Um erro do servidor\n"
        "vai para a saída de erros e o código de saída é 1; Ctrl+C pede ao servidor que pare a query.\n"
        "Um texto que comece por \"-\" vai depois de \"--\": tabrivoctl query -- \"-- nota ...\"."));

}  // namespace

}  // namespace tabrivo::cli
