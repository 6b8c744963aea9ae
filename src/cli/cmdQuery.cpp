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

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tabrivo::cli {

namespace {

const QString kXml = QStringLiteral("xml");
const QString kMysql = QStringLiteral("mysql");

// True when standard output is a terminal (and not a pipe or a file).
bool SaidaETerminal() {
#ifdef Q_OS_WIN
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(STDOUT_FILENO) != 0;
#endif
}

// Text of a line of tab-separated output: tab, line feed, backslash and NUL escaped with a
// backslash, as the mariadb client does in batch mode. On a terminal every other control
// character is escaped too (carriage return as \r, the rest as \xNN, a C1 control by its
// two UTF-8 bytes), so that data can neither move the cursor nor drive the terminal.
void AcrescentarTexto(QByteArray& linha, QByteArrayView texto, bool terminal) {
  static const char kHex[] = "0123456789ABCDEF";
  const auto hex = [&linha](unsigned char b) {
    linha += "\\x";
    linha += kHex[b >> 4];
    linha += kHex[b & 0xF];
  };
  for (qsizetype i = 0; i < texto.size(); ++i) {
    const auto b = static_cast<unsigned char>(texto[i]);
    switch (b) {
      case '\t':
        linha += "\\t";
        continue;
      case '\n':
        linha += "\\n";
        continue;
      case '\\':
        linha += "\\\\";
        continue;
      case '\0':
        linha += "\\0";
        continue;
      default:
        break;
    }
    if (terminal) {
      if (b == '\r') {
        linha += "\\r";
        continue;
      }
      if (b < 0x20 || b == 0x7F) {
        hex(b);
        continue;
      }
      // U+0080 to U+009F in UTF-8: 0xC2 then 0x80 to 0x9F.
      if (b == 0xC2 && i + 1 < texto.size() && (static_cast<unsigned char>(texto[i + 1]) & 0xE0) == 0x80) {
        hex(b);
        hex(static_cast<unsigned char>(texto[++i]));
        continue;
      }
    }
    linha += static_cast<char>(b);
  }
}

// Rows to standard output, a block at a time; a Null as NULL.
class ReceptorTexto : public ReceptorQuery {
 public:
  ReceptorTexto(bool mostrar, bool terminal) : mostrar_(mostrar), terminal_(terminal) {}

  void Colunas(const QList<ColunaResultado>& colunas) override {
    if (!mostrar_) return;
    QByteArray cabecalho;
    for (qsizetype i = 0; i < colunas.size(); ++i) {
      if (i) cabecalho += '\t';
      const QByteArray nome = colunas.at(i).nome.toUtf8();
      if (terminal_)
        AcrescentarTexto(cabecalho, nome, true);
      else
        cabecalho += nome;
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
        if (lote->Nulo(l, c))
          texto += "NULL";
        else
          AcrescentarTexto(texto, lote->Valor(l, c), terminal_);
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
  bool terminal_;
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
        ReceptorTexto receptor(registos, SaidaETerminal());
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
        "linha, \\ e NUL escritos \\t, \\n, \\\\ e \\0; num terminal também \\r e os outros caracteres de\n"
        "controlo, como \\xNN; um valor nulo como NULL); a saída de erros recebe \"N Registo(s).\".\n"
        "Qualquer outro texto é um comando: a saída de erros recebe \"N Registo(s) afectado(s).\".\n"
        "Com --xml, o resultado vai para o ficheiro. Um erro do servidor vai para a saída de erros e o\n"
        "código de saída é 1; Ctrl+C pede ao servidor que pare a query.\n"
        "Um texto que comece por \"-\" vai depois de \"--\": tabrivoctl query -- \"-- nota ...\"."));

}  // namespace

}  // namespace tabrivo::cli
