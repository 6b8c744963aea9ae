#include <QSqlQuery>

#include "foundation/ErroTabrivo.h"
#include "maintenance/JuntarClientesInterno.h"

// The code mapping: every merged client gets the next number of the target's numbering, in
// the order of the origin codes; every merged process its new client's code followed by "."
// and the second part of its origin code. The same selects give the preview's figures and
// fill the mapping tables, which are made under "_novo" names and put in place at once.

namespace tabrivo::juntarclientes::interno {

namespace {

// A process's new code: its new client's code, ".", and the second part of its origin code.
QString NovoCodigoProcesso(const QString& clienteNovo, const QString& processo) {
  return QStringLiteral("concat(%1, '.', substring_index(substring_index(%2, '.', 2), '.', -1))")
      .arg(clienteNovo, processo);
}

}  // namespace

QString Juncao::Origem(const QString& tabela) const {
  return CitarNome(p_.bdOrigem) + QLatin1Char('.') + CitarNome(tabela);
}

qint64 Juncao::PrimeiroCliente() {
  if (p_.primeiroCliente >= 0) return p_.primeiroCliente;
  return ObterTotal(l_, QStringLiteral("coalesce(max(cast(codcliente as unsigned)), 0) + 1"),
                    QStringLiteral("clientes"), QStringLiteral("codcliente regexp '^[0-9]+$'"))
      .toLongLong();
}

Sql Juncao::SelectClientes() {
  // The counter formatted with as many digits as the office's codes have; a longer number
  // keeps all its digits.
  const QString numero = QStringLiteral("cast(? + row_number() over (order by c.codcliente) - 1 as char)");
  Sql s;
  s << QStringLiteral("select c.codcliente as codcliente1, lpad(") << numero << QStringLiteral(", greatest(?, char_length(")
    << numero << QStringLiteral(")), '0') as codcliente2 from ") << Origem(QStringLiteral("clientes"))
    << QStringLiteral(" c where c.gestor in ") << separar::ListaGestores(p_.gestores);
  s.valores = QVariantList{p_.primeiroCliente, digitos_, p_.primeiroCliente} + s.valores;
  return s;
}

Sql Juncao::SelectProcessos() {
  Colacao pc = LerColacao(origem_, QStringLiteral("processos"), QStringLiteral("codcliente"));
  Colacao cc = LerColacao(origem_, QStringLiteral("clientes"), QStringLiteral("codcliente"));
  Sql s;
  s << QStringLiteral("select m.codcliente1, m.codcliente2, p.codprocesso as codprocesso1, ")
    << NovoCodigoProcesso(QStringLiteral("m.codcliente2"), QStringLiteral("p.codprocesso"))
    << QStringLiteral(" as codprocesso2 from ")
    << Origem(QStringLiteral("processos")) << QStringLiteral(" p join (") << SelectClientes()
    << QStringLiteral(") m on ") << ComoPlano(QStringLiteral("p.codcliente"), pc, cc)
    << QStringLiteral(" = m.codcliente1 where p.responsavel in ") << separar::ListaGestores(p_.gestores);
  return s;
}

Conjuntos Juncao::ConjuntosDaOrigem() {
  Ligacao& o = origem_;
  Conjuntos c;
  c.colacaoClientes = LerColacao(o, QStringLiteral("clientes"), QStringLiteral("codcliente"));
  c.colacaoProcessos = LerColacao(o, QStringLiteral("processos"), QStringLiteral("codprocesso"));
  c.clientes << QStringLiteral("select c.codcliente from ") << Origem(QStringLiteral("clientes"))
             << QStringLiteral(" c where c.gestor in ") << separar::ListaGestores(p_.gestores);
  c.processos << QStringLiteral("select x.codprocesso1 from (") << SelectProcessos() << QStringLiteral(") x");
  return c;
}

Conjuntos Juncao::ConjuntosDoMapa() {
  Conjuntos c;
  c.colacaoClientes = LerColacao(l_, kMapaClientes, QStringLiteral("codcliente1"));
  c.colacaoProcessos = LerColacao(l_, kMapaProcessos, QStringLiteral("codprocesso1"));
  c.clientes << QStringLiteral("select codcliente1 from ") << CitarNome(kMapaClientes);
  c.processos << QStringLiteral("select codprocesso1 from ") << CitarNome(kMapaProcessos);
  c.mapaClientes = CitarNome(kMapaClientes);
  c.mapaProcessos = CitarNome(kMapaProcessos);
  return c;
}

void Juncao::CriarMapa() {
  Log(QStringLiteral("Cria tabelas temporarias"));
  i_.Progresso(QStringLiteral("A calcular os novos códigos"), 0, 3);
  plano_.PrepararNovo();
  const QString cli = plano_.Novo(kMapaClientes), pro = plano_.Novo(kMapaProcessos);
  const QString oc = TipoColunaCodigo(origem_, QStringLiteral("clientes"), QStringLiteral("codcliente"));
  const QString op = TipoColunaCodigo(origem_, QStringLiteral("processos"), QStringLiteral("codprocesso"));
  const QString nc = TipoColunaCodigo(l_, QStringLiteral("clientes"), QStringLiteral("codcliente"));
  const QString np = TipoColunaCodigo(l_, QStringLiteral("processos"), QStringLiteral("codprocesso"));
  // Each origin code is looked up in its key, which also holds the new code: the lookup
  // reads the key alone. Each origin code is there once (the staging joins the mapping). The
  // keys are made with the tables (each definition statement costs the server a write to
  // disk).
  tabrivo::Executar(l_, QStringLiteral("create table %1 (codcliente1 %2 default '', codcliente2 %3 default '', "
                                       "Convertido int default 0, key idx_tmpclijc_codcliente1 (codcliente1, "
                                       "codcliente2), unique key (codcliente1))")
                            .arg(cli, oc, nc));
  tabrivo::Executar(l_, QStringLiteral("create table %1 (codcliente1 %2 default '', codcliente2 %3 default '', "
                                       "codprocesso1 %4 default '', codprocesso2 %5 default '', Convertido int "
                                       "default 0, key idx_tmpclijc_codprocesso1 (codprocesso1, codprocesso2), "
                                       "key idx_tmpprojc_codcliente1 (codcliente1), unique key (codprocesso1))")
                            .arg(pro, oc, nc, op, np));

  Log(QStringLiteral("Calcula clientes"));
  i_.Progresso(QStringLiteral("A calcular os novos códigos dos clientes"), 1, 3);
  Sql s;
  s << QStringLiteral("insert into ") << cli << QStringLiteral(" (codcliente1, codcliente2, Convertido) select "
                                                             "x.codcliente1, x.codcliente2, 0 from (")
    << SelectClientes() << QStringLiteral(") x");
  tabrivo::Executar(l_, s.texto, s.valores);
  Log(QStringLiteral("Calcula processos"));
  i_.Progresso(QStringLiteral("A calcular os novos códigos dos processos"), 2, 3);
  // SelectProcessos, with the clients' new codes looked up in the mapping just filled (by
  // its key) instead of numbered again.
  Sql sp;
  sp << QStringLiteral("insert into ") << pro
     << QStringLiteral(" (codcliente1, codcliente2, codprocesso1, codprocesso2, Convertido) select m.codcliente1, "
                       "m.codcliente2, p.codprocesso, ")
     << NovoCodigoProcesso(QStringLiteral("m.codcliente2"), QStringLiteral("p.codprocesso"))
     << QStringLiteral(", 0 from ")
     << Origem(QStringLiteral("processos")) << QStringLiteral(" p join ") << cli << QStringLiteral(" m on ")
     << ComoPlano(QStringLiteral("p.codcliente"), LerColacao(origem_, QStringLiteral("processos"), QStringLiteral("codcliente")),
                  LerColacao(origem_, QStringLiteral("clientes"), QStringLiteral("codcliente")))
     << QStringLiteral(" = m.codcliente1 where p.responsavel in ") << separar::ListaGestores(p_.gestores);
  tabrivo::Executar(l_, sp.texto, sp.valores);

  const QString par = plano_.Novo(kParametros);
  tabrivo::Executar(l_, QStringLiteral("create table %1 (nome varchar(20) not null, valor varchar(2000))").arg(par));
  std::vector<QVariantList> valores = {{QStringLiteral("origem"), p_.bdOrigem},
                                       {QStringLiteral("documentos"), p_.pastaDocumentos},
                                       {QStringLiteral("temporaria"), p_.pastaTemporaria},
                                       {QStringLiteral("raiz"), p_.raizDocumentos},
                                       {QStringLiteral("campoclientes"), p_.campoClientes},
                                       {QStringLiteral("campoprocessos"), p_.campoProcessos},
                                       {QStringLiteral("primeiro"), p_.primeiroCliente}};
  for (const QString& g : p_.gestores) valores.push_back({QStringLiteral("gestor"), g});
  InserirLinhas(l_, par, QStringLiteral("(nome, valor)"), valores);
  plano_.CriarEstadoNovo({{kPassoCopias, 0}, {kPassoConvertido, 0}, {kPassoPublicado, 0}});
  plano_.Publicar();
  i_.Progresso(QStringLiteral("Novos códigos calculados"), 3, 3);
}

void Juncao::LerParametros() {
  QSqlQuery q = tabrivo::Executar(l_, QStringLiteral("select nome, valor from ") + CitarNome(kParametros));
  p_.gestores.clear();
  while (q.next()) {
    const QString nome = q.value(0).toString(), valor = Texto(q.value(1));
    if (nome == QLatin1String("origem")) p_.bdOrigem = valor;
    else if (nome == QLatin1String("documentos")) p_.pastaDocumentos = valor;
    else if (nome == QLatin1String("temporaria")) p_.pastaTemporaria = valor;
    else if (nome == QLatin1String("raiz")) p_.raizDocumentos = valor;
    else if (nome == QLatin1String("campoclientes")) p_.campoClientes = valor;
    else if (nome == QLatin1String("campoprocessos")) p_.campoProcessos = valor;
    else if (nome == QLatin1String("primeiro")) p_.primeiroCliente = valor.toLongLong();
    else if (nome == QLatin1String("gestor")) p_.gestores << valor;
  }
}

}  // namespace tabrivo::juntarclientes::interno
