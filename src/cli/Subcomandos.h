#pragma once

// The subcommands of tabrivoctl. Each lives in its own cmd*.cpp and registers itself
// with a file-scope Registo object:
//
//   class ComandoCopiar : public Comando {
//     void DefinirOpcoes(QCommandLineParser& p) override { p.addOption({...}); }
//     void LerArgumentos(const QCommandLineParser& p, const QStringList& args) override { ... }
//     int Executar(Contexto& c) override { ...; return SaidaSucesso; }
//   };
//   const Registo<ComandoCopiar> registo(QStringLiteral("copiar"), QStringLiteral("Copia ..."));
//
// Registration runs before main, so the cmd*.cpp files must be linked into the executable
// itself (a static library would drop them).

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tabrivo::cli {

class InteracaoCli;

enum CodigoSaida : int { SaidaSucesso = 0, SaidaErro = 1, SaidaUso = 2 };

// A wrong use of the command line (unknown subcommand, option or key, missing or extra
// argument): reported with a hint to --help, exit code 2.
class ErroUso : public std::exception {
 public:
  explicit ErroUso(QString texto) : texto_(std::move(texto)), utf8_(texto_.toStdString()) {}
  const QString& Texto() const noexcept { return texto_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  QString texto_;
  std::string utf8_;
};

// What a command gets once the administrator has logged in and LigacaoBD holds the
// settings of FicheiroIni.
struct Contexto {
  InteracaoCli& interacao;
  QString administrador;          // the name used to log in
  QString passwordAdministrador;  // the password used to log in
};

class Comando {
 public:
  virtual ~Comando() = default;

  // The subcommand's options and positional arguments (what "tabrivoctl SUB --help" shows).
  virtual void DefinirOpcoes(QCommandLineParser& parser);

  // Reads and checks the arguments before the login, so a usage error costs no password.
  // argumentos are the positional arguments after the subcommand's name. Raises ErroUso.
  // By default: options only, no positional argument.
  virtual void LerArgumentos(const QCommandLineParser& parser, const QStringList& argumentos);

  // Does the work; returns the exit code. Errors rise as ErroTabrivo (exit code 1).
  virtual int Executar(Contexto& contexto) = 0;
};

struct Subcomando {
  QString nome;
  QString resumo;     // one line, listed by "tabrivoctl --help"
  QString descricao;  // more text for "tabrivoctl SUB --help" (may be empty)
  std::function<std::unique_ptr<Comando>()> criar;
};

void RegistarSubcomando(Subcomando subcomando);

// Every registered subcommand, in alphabetical order.
std::vector<const Subcomando*> Subcomandos();
const Subcomando* ProcurarSubcomando(const QString& nome);

template <class C>
struct Registo {
  Registo(const QString& nome, const QString& resumo, const QString& descricao = QString()) {
    RegistarSubcomando({nome, resumo, descricao, [] { return std::make_unique<C>(); }});
  }
};

}  // namespace tabrivo::cli
