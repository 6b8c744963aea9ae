#include "maintenance/SepararClientes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include "dbadmin/ComandosCopia.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/modGlobais.h"
#include "maintenance/ColacaoCodigos.h"
#include "maintenance/SepararInterno.h"

namespace tabrivo::separar {

namespace interno {

namespace {

// The column's own type with its character set, for a work-table column that holds its values.
QString TipoComo(Ligacao& l, const QString& tabela, const QString& campo) {
  QSqlQuery q = tabrivo::Executar(l,
                                  QStringLiteral("select column_type from information_schema.columns where "
                                                 "table_schema = database() and table_name = ? and column_name = ?"),
                                  {tabela, campo});
  QString tipo = q.next() ? q.value(0).toString() : QStringLiteral("varchar(50)");
  if (!tipo.startsWith(QLatin1String("varchar"), Qt::CaseInsensitive) &&
      !tipo.startsWith(QLatin1String("char"), Qt::CaseInsensitive))
    tipo = QStringLiteral("varchar(50)");
  return tipo + DefinicaoTexto(l, tabela, campo);
}

// The Part's comparison of the two folders (every "\" removed, case ignored), and the same
// folder reached by another spelling.
bool MesmoCaminho(const QString& destino, const QString& original, const QString& raiz) {
  auto semBarras = [](QString s) {
    s.remove(QLatin1Char('\\'));
    s.remove(QLatin1Char('/'));
    return s;
  };
  if (semBarras(destino).compare(semBarras(original), Qt::CaseInsensitive) == 0) return true;
  const QString a = QFileInfo(destino).canonicalFilePath(), b = QFileInfo(raiz).canonicalFilePath();
  return !a.isEmpty() && a == b;
}

}  // namespace

QSet<QString> Separacao::TabelasDoPlano() const {
  QSet<QString> r;
  for (const QString& t : {kClientes, kProcessos, kPastas, kParametros, kEstado}) {
    r.insert(t);
    r.insert(t + PlanoRetomavel::kSufixoNovo);
  }
  return r;
}

bool Separacao::Verificar() {
  auto falha = [this](const QString& texto) {
    i_.Mensagem(texto, QString(), Icone::Informacao);
    r_.desistiu = true;
    return false;
  };
  if (p_.separarInformacao && p_.gestores.isEmpty()) return falha(kSemGestor);
  if (p_.bdNova.trimmed().isEmpty()) return falha(QStringLiteral("Tem de indicar a nova base de dados."));
  // The database of an interrupted run that is being started again does not count.
  if (p_.separarInformacao && ExisteBaseDados(l_, p_.bdNova) &&
      p_.bdNova.compare(descartar_, Qt::CaseInsensitive) != 0)
    return falha(kBaseDadosExiste);
  if (p_.pastaDestino.isEmpty() || !fs_.ExistePasta(p_.pastaDestino)) return falha(kSemDestino);
  const QString original = p_.caminhoOriginal.isEmpty()
                               ? p_.definicoes.CaminhoCentral() + QStringLiteral("\\documentos\\pendentes")
                               : p_.caminhoOriginal;
  if (MesmoCaminho(p_.pastaDestino, original, p_.raizDocumentos)) return falha(kMesmoCaminho);
  if (p_.porResponsavelProcesso) return falha(kPorResponsavel);
  return true;
}

QStringList Separacao::ClientesDestino() {
  QStringList r;
  if (p_.separarInformacao) {
    Sql s;
    s << QStringLiteral("select codcliente from clientes where gestor in ") << ListaGestores(p_.gestores)
      << QStringLiteral(" order by codcliente");
    QSqlQuery q = tabrivo::Executar(l_, s.texto, s.valores);
    while (q.next()) r << Texto(q.value(0));
    return r;
  }
  // Only the folders: the clients that the named database holds.
  Ligacao nova = AbrirLigacao(p_.definicoes, p_.bdNova);
  QSqlQuery q = tabrivo::Executar(nova, QStringLiteral("select codcliente from clientes order by codcliente"));
  while (q.next()) r << Texto(q.value(0));
  return r;
}

std::vector<PastaPrevista> Separacao::PrevistaPastas(const QStringList& clientes) {
  std::vector<PastaPrevista> r;
  for (const QString& c : clientes) {
    try {
      SistemaFicheiros::VerificarSegmento(c);
    } catch (const ErroTabrivo&) {
      PastaPrevista p{p_.raizDocumentos + QLatin1Char('/') + c, p_.pastaDestino + QLatin1Char('/') + c};
      p.nomeInvalido = true;
      r.push_back(p);
      continue;
    }
    const QString origem = fs_.Entrada(p_.raizDocumentos, c);
    if (!fs_.ExistePasta(origem)) continue;  // nothing to move, as before
    const QString destino = SistemaFicheiros::Juntar(p_.pastaDestino, c);
    const QFileInfo d(destino);
    r.push_back({origem, destino, d.exists() || d.isSymLink()});
  }
  return r;
}

ResultadoSeparar Separacao::Simular() {
  if (!Verificar()) return r_;
  if (p_.separarInformacao) {
    const std::vector<RegraTabela> regras = RegrasSeparacao(l_, ConjuntosDaOrigem(p_.gestores), TabelasDoPlano());
    const qint64 total = static_cast<qint64>(regras.size());
    qint64 n = 0;
    for (const RegraTabela& g : regras) {
      i_.Progresso(QStringLiteral("A contar a tabela %1 (%2 de %3)").arg(g.tabela).arg(n + 1).arg(total), n, total);
      ++n;
      const QString de = QStringLiteral(" from ") + CitarNome(g.tabela) + QStringLiteral(" t");
      Sql s;
      s << QStringLiteral("select count(*), coalesce(sum(") << g.novo << QStringLiteral("), 0), coalesce(sum(")
        << g.sai << QStringLiteral("), 0)") << de;
      QSqlQuery q = tabrivo::Executar(l_, s.texto, s.valores);
      q.next();
      r_.tabelas.push_back({g.tabela, q.value(1).toLongLong(), q.value(0).toLongLong() - q.value(2).toLongLong()});
    }
  }
  const QStringList clientes = ClientesDestino();
  r_.clientes = clientes.size();
  if (p_.separarDocumentos) r_.pastas = PrevistaPastas(clientes);
  return r_;
}

void Separacao::CriarPlano(const std::vector<PastaPrevista>& pastas, const QStringList& clientes) {
  plano_.PrepararNovo();
  const QString tipoCli = TipoComo(l_, QStringLiteral("clientes"), QStringLiteral("codcliente"));
  const QString tipoPro = TipoComo(l_, QStringLiteral("processos"), QStringLiteral("codprocesso"));
  const QString cli = plano_.Novo(kClientes), pro = plano_.Novo(kProcessos);
  tabrivo::Executar(l_, QStringLiteral("create table %1 (codcliente %2 not null, primary key (codcliente))")
                            .arg(cli, tipoCli));
  tabrivo::Executar(l_, QStringLiteral("create table %1 (codprocesso %2 not null, codcliente %3 null, primary key "
                                       "(codprocesso))")
                            .arg(pro, tipoPro, tipoCli));
  if (p_.separarInformacao) {
    Sql s;
    s << QStringLiteral("insert into ") << cli << QStringLiteral(" (codcliente) select codcliente from clientes where gestor in ")
      << ListaGestores(p_.gestores);
    tabrivo::Executar(l_, s.texto, s.valores);
    tabrivo::Executar(l_, QStringLiteral("insert into %1 (codcliente, codprocesso) select codcliente, codprocesso from "
                                         "processos where codcliente in (select codcliente from %2)")
                              .arg(pro, cli));
  } else {
    std::vector<QVariantList> linhas;
    for (const QString& c : clientes) linhas.push_back({c});
    InserirLinhas(l_, cli, QStringLiteral("(codcliente)"), linhas);
  }
  const QString pastasNovo = plano_.Novo(kPastas);
  tabrivo::Executar(l_, QStringLiteral("create table %1 (codcliente %2 not null, estado int not null, primary key "
                                       "(codcliente))")
                            .arg(pastasNovo, tipoCli));
  std::vector<QVariantList> linhas;
  for (const PastaPrevista& p : pastas)
    linhas.push_back({QFileInfo(p.destino).fileName(),
                      static_cast<int>(p.nomeInvalido ? kNomeInvalido : p.destinoExiste ? kDestinoExiste : kPorMover)});
  InserirLinhas(l_, pastasNovo, QStringLiteral("(codcliente, estado)"), linhas);
  const QString par = plano_.Novo(kParametros);
  tabrivo::Executar(l_, QStringLiteral("create table %1 (nome varchar(20) not null, valor varchar(1000))").arg(par));
  std::vector<QVariantList> valores = {
      {QStringLiteral("bd"), p_.bdNova},
      {QStringLiteral("destino"), p_.pastaDestino},
      {QStringLiteral("raiz"), p_.raizDocumentos},
      {QStringLiteral("informacao"), p_.separarInformacao ? 1 : 0},
      {QStringLiteral("documentos"), p_.separarDocumentos ? 1 : 0},
      {QStringLiteral("criada"), p_.separarInformacao ? 1 : 0}};
  for (const QString& g : p_.gestores) valores.push_back({QStringLiteral("gestor"), g});
  InserirLinhas(l_, par, QStringLiteral("(nome, valor)"), valores);
  plano_.CriarEstadoNovo({{QStringLiteral("bd"), 0}, {QStringLiteral("origem"), 0}});
  plano_.Publicar();
  criada_ = p_.separarInformacao;
  r_.clientes = ObterTotal(l_, QStringLiteral("count(*)"), kClientes).toLongLong();
  if (p_.separarInformacao) EscreverListaClientes();
}

void Separacao::LerPlano() {
  QSqlQuery q = tabrivo::Executar(l_, QStringLiteral("select nome, valor from ") + CitarNome(kParametros));
  p_.gestores.clear();
  while (q.next()) {
    const QString nome = q.value(0).toString(), valor = Texto(q.value(1));
    if (nome == QLatin1String("bd")) p_.bdNova = valor;
    else if (nome == QLatin1String("destino")) p_.pastaDestino = valor;
    else if (nome == QLatin1String("raiz")) p_.raizDocumentos = valor;
    else if (nome == QLatin1String("informacao")) p_.separarInformacao = valor == QLatin1String("1");
    else if (nome == QLatin1String("documentos")) p_.separarDocumentos = valor == QLatin1String("1");
    else if (nome == QLatin1String("criada")) criada_ = valor == QLatin1String("1");
    else if (nome == QLatin1String("gestor")) p_.gestores << valor;
  }
  r_.clientes = ObterTotal(l_, QStringLiteral("count(*)"), kClientes).toLongLong();
}

void Separacao::EscreverListaClientes() {
  const QString caminho = QDir(PastaAplicacao()).filePath(
      QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")) + QStringLiteral(".txt"));
  QFile f(caminho);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    throw ErroTabrivo(QStringLiteral("Não foi possível criar o ficheiro \"%1\": %2").arg(caminho, f.errorString()));
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);  // also when it was there
  QSqlQuery q = tabrivo::Executar(l_, QStringLiteral("select codcliente from ") + CitarNome(kClientes) +
                                          QStringLiteral(" order by codcliente"));
  QByteArray texto;
  while (q.next()) texto += Texto(q.value(0)).toUtf8() + "\r\n";
  if (f.write(texto) != texto.size())
    throw ErroTabrivo(QStringLiteral("Não foi possível escrever o ficheiro \"%1\": %2").arg(caminho, f.errorString()));
  r_.ficheiroClientes = caminho;
}

ResultadoSeparar Separacao::Executar() {
  if (p_.simular) return Simular();
  // A long run must not lock rows it only reads.
  tabrivo::Executar(l_, QStringLiteral("set session transaction isolation level read committed"));
  // Work tables of an older run without a state of their own hold no plan to continue.
  if (plano_.Existe() && !plano_.TemEstado()) plano_.Apagar();
  bool continuar = false;
  if (plano_.Existe()) {
    ParametrosSeparar pedidos = p_;
    LerPlano();
    const DecisaoPlano d = DecidirPlanoAnterior(
        i_, pedidos.anterior,
        QStringLiteral("Existe uma separação interrompida para a base de dados \"%1\". Deseja continuar essa "
                       "separação?")
            .arg(p_.bdNova),
        Botoes::SimNao, [this] { return plano_.Feito(QStringLiteral("origem")); },
        QStringLiteral("A base de dados de origem já foi separada e faltam mover pastas de documentos. Continue a "
                       "separação para a terminar."));
    if (d == DecisaoPlano::Parar) {
      r_.desistiu = true;
      return r_;
    }
    continuar = d == DecisaoPlano::Continuar;
    if (!continuar) {
      // The source is whole: once the new run is confirmed, the plan goes, and with it the
      // new database it was building.
      if (criada_) descartar_ = p_.bdNova;
      p_ = pedidos;
      criada_ = false;
    }
  }
  if (!continuar) {
    if (!Verificar()) return r_;
    const QStringList clientes = p_.separarDocumentos || !p_.separarInformacao ? ClientesDestino() : QStringList();
    const std::vector<PastaPrevista> pastas = p_.separarDocumentos ? PrevistaPastas(clientes) : std::vector<PastaPrevista>();
    QStringList existentes;
    for (const PastaPrevista& p : pastas)
      if (p.destinoExiste) existentes << p.destino;
    QString pergunta = kConfirmar;
    if (!existentes.isEmpty())
      pergunta = QStringLiteral("Estas pastas já existem no destino e não serão movidas:\n") +
                 existentes.mid(0, 20).join(QLatin1Char('\n')) +
                 (existentes.size() > 20 ? QStringLiteral("\n(e mais %1)").arg(existentes.size() - 20) : QString()) +
                 QStringLiteral("\n\n") + kConfirmar;
    if (i_.Perguntar(pergunta, Botoes::SimNao) != Resposta::Sim) {
      i_.Mensagem(kCancelada, QString(), Icone::Informacao);
      r_.desistiu = true;
      return r_;
    }
    if (!descartar_.isEmpty() && ExisteBaseDados(l_, descartar_))
      tabrivo::Executar(l_, QStringLiteral("drop database ") + CitarNome(descartar_));
    plano_.Apagar();
    CriarPlano(pastas, clientes);
  }
  Correr();
  return r_;
}

namespace {

// Whether the database may be there, for a message after a failure (which may have been
// the connection's own): when it cannot be told, it is named as left behind.
bool ExisteDepoisDeErro(Ligacao& l, const QString& bd) {
  try {
    return ExisteBaseDados(l, bd);
  } catch (const ErroTabrivo&) {
    return true;
  }
}

}  // namespace

void Separacao::Correr() {
  const QString origem = BdOrigem(), nova = p_.bdNova;
  auto interrompida = [&](const QString& estado) {
    r_.cancelado = true;
    i_.Mensagem(QStringLiteral("Separação interrompida. ") + estado +
                    QStringLiteral(" Volte a confirmar a separação para a continuar."),
                QString(), Icone::Informacao);
  };
  if (p_.separarInformacao && !plano_.Feito(QStringLiteral("bd"))) {
    bool feito = false;
    try {
      feito = ConstruirNova();
    } catch (const CopiaCancelada&) {
    } catch (const ErroTabrivo& e) {
      throw ErroTabrivo(e.Descricao() + QStringLiteral("\r\nA base de dados de origem \"%1\" não foi alterada. ")
                                            .arg(origem) +
                            (ExisteDepoisDeErro(l_, nova)
                                 ? QStringLiteral("A base de dados \"%1\" ficou criada e incompleta; volte a "
                                                  "confirmar a separação para a refazer.")
                                       .arg(nova)
                                 : QStringLiteral("A base de dados \"%1\" não foi criada.").arg(nova)),
                        e.Numero());
    }
    if (!feito) {
      interrompida(QStringLiteral("A base de dados de origem \"%1\" não foi alterada; a base de dados \"%2\" "
                                  "está incompleta.")
                       .arg(origem, nova));
      return;
    }
  }
  if (p_.separarInformacao && !plano_.Feito(QStringLiteral("origem"))) {
    bool feito = false;
    try {
      feito = CortarOrigem();
    } catch (const ErroTabrivo& e) {
      throw ErroTabrivo(e.Descricao() +
                            QStringLiteral("\r\nA base de dados de origem \"%1\" não foi alterada. A base de dados "
                                           "\"%2\" está completa, com os clientes dos gestores escolhidos; volte a "
                                           "confirmar a separação para retirar esses clientes da origem.")
                                .arg(origem, nova),
                        e.Numero());
    }
    if (!feito) {
      interrompida(QStringLiteral("A base de dados de origem \"%1\" não foi alterada; a base de dados \"%2\" "
                                  "está completa.")
                       .arg(origem, nova));
      return;
    }
  }
  if (p_.separarDocumentos) {
    bool feito = false;
    try {
      feito = MoverPastas();
    } catch (const ErroTabrivo& e) {
      throw ErroTabrivo(e.Descricao() +
                            (p_.separarInformacao
                                 ? QStringLiteral("\r\nAs bases de dados já estão separadas (\"%1\" tem os clientes "
                                                  "dos gestores escolhidos, \"%2\" já não os tem). ")
                                       .arg(nova, origem)
                                 : QStringLiteral("\r\n")) +
                            QStringLiteral("Faltam mover pastas de documentos; volte a confirmar a separação para "
                                           "continuar."),
                        e.Numero());
    }
    r_.errosPastas = ObterTotal(l_, QStringLiteral("count(*)"), kPastas, QStringLiteral("estado = ?"), {static_cast<int>(kErro)}).toLongLong();
    if (!feito) {
      interrompida(p_.separarInformacao ? QStringLiteral("As bases de dados já estão separadas; faltam mover pastas "
                                                         "de documentos.")
                                        : QStringLiteral("Faltam mover pastas de documentos."));
      return;
    }
  }
  plano_.Apagar();
  if (r_.errosPastas > 0) i_.Mensagem(kErrosPastas, QString(), Icone::Informacao);
  i_.Mensagem(kTerminado, QString(), Icone::Informacao);
  r_.terminado = true;
}

}  // namespace interno

ResultadoSeparar SepararClientes(Ligacao& origem, SistemaFicheiros& fs, Interacao& interacao,
                                 const ParametrosSeparar& parametros) {
  return interno::Separacao(origem, fs, interacao, parametros).Executar();
}

QString ProporNomeBaseDados(const clsLigacaoBD& definicoes) {
  const QStringList bases = ListarBasesDados(definicoes);
  for (int n = 2;; ++n) {
    const QString nome = QStringLiteral("tabrivomy%1").arg(n);
    if (!ExisteNaColeccao(bases, nome)) return nome;
  }
}

QStringList ListarGestores(Ligacao& origem) {
  QStringList r;
  QSqlQuery q = Executar(origem, QStringLiteral("select distinct nome,'' from  configadvogados order by Nome"));
  while (q.next()) r << Texto(q.value(0));
  return r;
}

}  // namespace tabrivo::separar
