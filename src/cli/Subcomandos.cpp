/*
 * Keeps the registry of subcommands. Each Registo object calls RegistarSubcomando during static
 * initialisation, which stores its Subcomando in a map keyed by name, and the lookup functions
 * read that map later. Because the map is ordered by QString, Subcomandos() returns pointers in
 * name order.
 */
#include "cli/Subcomandos.h"

#include <QtGlobal>
#include <map>

namespace tabrivo::cli {

namespace {

// Filled during static initialisation, hence a function-local object.
std::map<QString, Subcomando>& Registados() {
  static std::map<QString, Subcomando> registados;
  return registados;
}

}  // namespace

void Comando::DefinirOpcoes(QCommandLineParser&) {}

// This is the default for commands without positional arguments: the first leftover argument is
// named in the usage error.
void Comando::LerArgumentos(const QCommandLineParser&, const QStringList& argumentos) {
  if (!argumentos.isEmpty())
    throw ErroUso(QStringLiteral("Argumento a mais: \"%1\".").arg(argumentos.constFirst()));
}

void RegistarSubcomando(Subcomando subcomando) {
  // The name is copied before subcomando is moved into the map, because the message below still
  // needs it.
  const QString nome = subcomando.nome;
  // A duplicate name aborts the program instead of silently keeping the first entry.
  if (!Registados().emplace(nome, std::move(subcomando)).second)
    qFatal("tabrivoctl: subcommand \"%s\" registered twice", qPrintable(nome));
}

std::vector<const Subcomando*> Subcomandos() {
  std::vector<const Subcomando*> r;
  for (const auto& [nome, s] : Registados()) r.push_back(&s);
  return r;
}

const Subcomando* ProcurarSubcomando(const QString& nome) {
  const auto it = Registados().find(nome);
  return it == Registados().end() ? nullptr : &it->second;
}

}  // namespace tabrivo::cli
