#include "maintenance/CompactarInterno.h"

// The compaction's plan: new codes for clients and processes, the folders that move, all
// checked before anything changes, and written to the work tables in one step.

namespace tabrivo::compactar::interno {

// The clients that share their name with another, each with the client it joins.
std::vector<LinhaPlano> Compactacao::Duplicados() {
  std::vector<LinhaPlano> r;
  QSqlQuery q = tabrivo::Executar(
      l_,
      QStringLiteral("select codcliente, nome from clientes where nome in "
                     "(select nome from clientes group by nome having count(*) > 1) order by codcliente"));
  while (q.next()) {
    const QString codigo = Texto(q.value(0));
    QSqlQuery m = tabrivo::Executar(
        l_, QStringLiteral("select min(codcliente), max(codcliente) from clientes where nome=?"),
        {q.value(1)});
    if (!m.next()) continue;
    const QString alvo = Texto(m.value(p_.juntar == JuntarDuplicados::Primeira ? 0 : 1));
    if (!alvo.isEmpty() && alvo != codigo) r.push_back({codigo, alvo, true});
  }
  return r;
}

// Old -> new for every client in code order; a new code that a later client still holds
// would merge two clients, so it stops the run before anything changes.
std::vector<LinhaPlano> Compactacao::Numerar(const QStringList& codigos) {
  std::vector<LinhaPlano> r;
  QSet<QString> pendentes;
  for (const QString& c : codigos) pendentes.insert(ChaveCodigo(c));
  const int maximo = ComprimentoMaximoCodigo(l_, TipoCodigo::Cliente);
  int contador = 1;
  for (const QString& c : codigos) {
    const QString novo = QString::number(contador++).rightJustified(digitos_.cliente, QLatin1Char('0'));
    VerificarComprimentoCodigo(novo, maximo);
    pendentes.remove(ChaveCodigo(c));
    if (pendentes.contains(ChaveCodigo(novo)))
      throw ErroTabrivo(
          QStringLiteral("O cliente %1 ficaria com o código %2, que ainda pertence a outro cliente.")
              .arg(c, novo));
    r.push_back({c, novo, false});
  }
  return r;
}

QStringList Compactacao::Clientes() {
  QStringList r;
  QSqlQuery q = tabrivo::Executar(l_, QStringLiteral("select codcliente from clientes order by codcliente"));
  while (q.next()) r << Texto(q.value(0));
  return r;
}

// The merges of same-name clients, then every remaining client with its new code.
std::vector<LinhaPlano> Compactacao::PlanoSimples() {
  std::vector<LinhaPlano> plano;
  if (p_.juntar != JuntarDuplicados::Nao) plano = Duplicados();
  QSet<QString> saem;
  for (const LinhaPlano& l : plano) saem.insert(l.antigo);
  QStringList ficam;
  for (const QString& c : Clientes())
    if (!saem.contains(c)) ficam << c;
  for (const LinhaPlano& l : Numerar(ficam)) plano.push_back(l);
  return plano;
}

// Client folders that stay under an old code which another client receives.
qint64 Compactacao::PastasComOutroDono(const std::vector<LinhaPlano>& plano) {
  QSet<QString> novos;
  for (const LinhaPlano& l : plano)
    if (!l.juntar) novos.insert(ChaveCodigo(l.novo));
  qint64 n = 0;
  for (const LinhaPlano& l : plano) {
    if (l.antigo == l.novo || !novos.contains(ChaveCodigo(l.antigo))) continue;
    try {
      SistemaFicheiros::VerificarSegmento(l.antigo);
    } catch (const ErroTabrivo&) {
      continue;  // no folder can have that name
    }
    if (fs_.ExistePasta(fs_.Entrada(p_.raizDocumentos, l.antigo))) ++n;
  }
  return n;
}

// The whole plan, worked out as the client-by-client run would meet the database: each
// client in code order, its processes in code order, every new base taken after the
// highest sequence of the client's codes at that moment and past any sequence in use.
std::vector<Compactacao::ClientePlano> Compactacao::Planear() {
  i_.Progresso(QStringLiteral("A planear a compactação..."));
  std::vector<ClientePlano> plano;
  QHash<QString, size_t> posicao;  // exact old code -> place in the plan
  for (const LinhaPlano& l : Numerar(Clientes())) {
    if (l.antigo.startsWith(kTemporario) || l.novo.startsWith(kTemporario))
      throw ErroTabrivo(QStringLiteral("O código de cliente \"%1\" não pode ser compactado.").arg(l.antigo));
    posicao.insert(l.antigo, plano.size());
    plano.push_back({l.antigo, l.novo, false, {}, {}});
  }

  Sequencias sequencias;
  QHash<QString, QString> maximoSemCliente;  // key of a client code no client holds -> its highest code
  {
    // Each process with its client as the database matches them (the two columns may be
    // of different collations).
    const QString dono = ComoPlano(QStringLiteral("p.codcliente"),
                                   LerColacao(l_, QStringLiteral("processos"), QStringLiteral("codcliente")),
                                   LerColacao(l_, QStringLiteral("clientes"), QStringLiteral("codcliente")));
    QSqlQuery q = tabrivo::Executar(
        l_, QStringLiteral("select p.codprocesso, p.codcliente, c.codcliente from processos p left join "
                           "clientes c on c.codcliente = ") +
                dono + QStringLiteral(" order by c.codcliente, p.codprocesso"));
    while (q.next()) {
      const QString processo = Texto(q.value(0));
      if (processo.startsWith(kTemporario))
        throw ErroTabrivo(
            QStringLiteral("O código de processo \"%1\" não pode ser compactado.").arg(processo));
      sequencias.Registar(processo, 1);
      if (q.value(2).isNull()) {
        // A process whose client does not exist keeps its code, and still counts for a
        // client that gets that code.
        const QString dono = Texto(q.value(1));
        if (juntar::Sequencia(dono, processo) >= 0) maximoSemCliente[ChaveCodigo(dono)] = processo;
        continue;
      }
      const auto it = posicao.constFind(Texto(q.value(2)));
      if (it == posicao.cend()) continue;
      ClientePlano& c = plano[*it];
      if (c.Muda()) c.processos.push_back({processo, QString(), false});
    }
  }

  QHash<QString, QString> novos;  // key of a new process code -> old code
  const int comprimento = ComprimentoMaximoCodigo(l_, TipoCodigo::Processo);
  for (ClientePlano& c : plano) {
    if (!c.Muda()) continue;
    QString maximo = maximoSemCliente.value(ChaveCodigo(c.novo));
    QString baseAnterior, baseNova;
    bool primeiro = true;
    for (ProcessoPlano& p : c.processos) {
      const juntar::PartesCodigo partes = juntar::SepararCodigo(c.antigo, p.antigo);
      if (primeiro || partes.base != baseAnterior) {
        qint64 n = std::max<qint64>(juntar::Sequencia(c.novo, maximo), 0) + 1;
        while (sequencias.Usada(c.novo, n)) ++n;
        baseNova = juntar::FormatarBase(c.novo, n, digitos_.processo);
        baseAnterior = partes.base;
        primeiro = false;
      }
      p.novo = baseNova + partes.sufixo;
      VerificarComprimentoCodigo(p.novo, comprimento);
      const auto repetido = novos.constFind(ChaveCodigo(p.novo));
      if (repetido != novos.cend())
        throw ErroTabrivo(QStringLiteral("Os processos %1 e %2 ficariam com o mesmo código %3.")
                              .arg(repetido.value(), p.antigo, p.novo));
      novos.insert(ChaveCodigo(p.novo), p.antigo);
      sequencias.Registar(p.antigo, -1);
      sequencias.Registar(p.novo, 1);
      if (juntar::Sequencia(c.novo, p.novo) >= 0 && (maximo.isEmpty() || Maior(p.novo, maximo)))
        maximo = p.novo;
    }
  }
  if (p_.moverPastas) PlanearPastas(plano);
  return plano;
}

// Which folders move, checked before anything changes: every destination must be free
// when its turn comes (or be left by a folder that moved before it).
void Compactacao::PlanearPastas(std::vector<ClientePlano>& plano) {
  i_.Progresso(QStringLiteral("A verificar as pastas de documentos..."));
  if (!fs_.ExistePasta(p_.raizDocumentos))
    throw ErroTabrivo(QStringLiteral("A pasta de documentos \"%1\" não existe.").arg(p_.raizDocumentos));
  QSet<QString> livres;  // folders (client key / entry key) that moved away earlier in the plan
  auto chave = [](const QString& cliente, const QString& nome) {
    return ChaveCodigo(cliente) + QLatin1Char('/') + ChaveCodigo(nome);
  };
  auto verificar = [&](const QString& origem, const QString& c2, const QString& nome2) {
    const QString destino = fs_.Entrada(fs_.Entrada(p_.raizDocumentos, c2), nome2);
    if ((QFileInfo::exists(destino) || QFileInfo(destino).isSymLink()) && !livres.contains(chave(c2, nome2)))
      throw ErroTabrivo(
          QStringLiteral("Não é possível mover a pasta \"%1\" para \"%2\": o destino já existe.")
              .arg(origem, destino));
  };
  for (ClientePlano& c : plano) {
    if (!c.Muda()) continue;
    SistemaFicheiros::VerificarSegmento(c.antigo);
    SistemaFicheiros::VerificarSegmento(c.novo);
    const QString pastaCliente = fs_.Entrada(p_.raizDocumentos, c.antigo);
    const QString geral = fs_.Entrada(pastaCliente, kGeral);
    if (fs_.ExistePasta(geral)) {
      verificar(geral, c.novo, kGeral);
      c.geral = true;
      livres.insert(chave(c.antigo, kGeral));
    }
    for (ProcessoPlano& p : c.processos) {
      SistemaFicheiros::VerificarSegmento(p.antigo);
      SistemaFicheiros::VerificarSegmento(p.novo);
      const QString origem = fs_.Entrada(pastaCliente, p.antigo);
      if (!fs_.ExistePasta(origem)) continue;
      verificar(origem, c.novo, p.novo);
      p.pasta = true;
      livres.insert(chave(c.antigo, p.antigo));
    }
    if (!fs_.ExistePasta(pastaCliente)) continue;
    QSet<QString> doPlano{ChaveCodigo(kGeral)};
    for (const ProcessoPlano& p : c.processos) doPlano.insert(ChaveCodigo(p.antigo));
    const QStringList entradas =
        QDir(pastaCliente)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& nome : entradas) {
      // An entry is taken once whatever its case (the plan maps each path once).
      if (doPlano.contains(ChaveCodigo(nome))) continue;
      doPlano.insert(ChaveCodigo(nome));
      verificar(SistemaFicheiros::Juntar(pastaCliente, nome), c.novo, nome);
      c.soltas << nome;
      livres.insert(chave(c.antigo, nome));
    }
  }
}

void Compactacao::CriarPlano() {
  std::vector<ClientePlano> plano = Planear();
  i_.Progresso(QStringLiteral("A gravar o plano..."));
  plano_.PrepararNovo();
  const QString defCli = DefinicaoTexto(l_, QStringLiteral("clientes"), QStringLiteral("codcliente"));
  const QString defPro = DefinicaoTexto(l_, QStringLiteral("processos"), QStringLiteral("codprocesso"));
  const QString defCam = DefinicaoTexto(l_, QStringLiteral("arqdoc"), QStringLiteral("caminho"));
  const QString cli = plano_.Novo(kTabela), pro = plano_.Novo(kProcessos), cam = plano_.Novo(kCaminhos);
  tabrivo::Executar(l_, QStringLiteral("create table ") + cli + QStringLiteral(" (codcliente1 varchar(50)") +
                            defCli + QStringLiteral(" default '', codcliente2 varchar(50)") + defCli +
                            QStringLiteral(" default '', convertido int default 0, ordem int not null, "
                                           "geral int not null default 0, temporario varchar(20)") +
                            defCli +
                            QStringLiteral(" null, key idx_tcc_codcliente1 (codcliente1), key "
                                           "idx_tcc_temporario (temporario), key idx_tcc_ordem (ordem))"));
  tabrivo::Executar(
      l_, QStringLiteral("create table ") + pro +
              QStringLiteral(" (ordem int not null, cliente int not null, codprocesso1 varchar(50)") +
              defPro + QStringLiteral(", codcliente2 varchar(50)") + defCli +
              QStringLiteral(", codprocesso2 varchar(50)") + defPro +
              QStringLiteral(", pasta int not null default 0, temporario varchar(20)") + defPro +
              QStringLiteral(", key idx_tcp_codprocesso1 (codprocesso1), key idx_tcp_temporario "
                             "(temporario))"));
  tabrivo::Executar(
      l_, QStringLiteral("create table ") + cam + QStringLiteral(" (cliente1 varchar(50)") + defCam +
              QStringLiteral(", pasta1 varchar(255)") + defCam + QStringLiteral(", destino varchar(320)") +
              defCam +
              QStringLiteral(", solta int not null default 0, key idx_tca_origem (cliente1, pasta1))"));
  plano_.CriarEstadoNovo({{QStringLiteral("bd"), 0}, {QStringLiteral("pastas"), p_.moverPastas ? 1 : 0}});

  std::vector<QVariantList> clientes, processos, caminhos;
  QSet<QString> origens;  // a path segment pair is mapped once
  auto caminho = [&](const QString& c1, const QString& nome1, const QString& c2, const QString& nome2,
                     bool solta = false) {
    const QString k = ChaveCodigo(c1) + QLatin1Char('\\') + ChaveCodigo(nome1);
    if (origens.contains(k)) return;
    origens.insert(k);
    caminhos.push_back({c1, nome1, c2 + QLatin1Char('\\') + nome2, solta ? 1 : 0});
  };
  qint64 ordemProcesso = 0;
  for (size_t i = 0; i < plano.size(); ++i) {
    const ClientePlano& c = plano[i];
    const int ordem = static_cast<int>(i);
    clientes.push_back({c.antigo, c.novo, ordem, c.geral ? 1 : 0,
                        c.Muda() ? QVariant(kTemporario + QString::number(ordem)) : QVariant()});
    if (!c.Muda()) continue;
    if (c.geral) caminho(c.antigo, kGeral, c.novo, kGeral);
    for (const ProcessoPlano& p : c.processos) {
      processos.push_back({ordemProcesso, ordem, p.antigo, c.novo, p.novo, p.pasta ? 1 : 0,
                           kTemporario + QString::number(ordemProcesso)});
      ++ordemProcesso;
      if (p.pasta) caminho(c.antigo, p.antigo, c.novo, p.novo);
    }
    for (const QString& nome : c.soltas) caminho(c.antigo, nome, c.novo, nome, true);
  }
  InserirLinhas(l_, cli, QStringLiteral("(codcliente1,codcliente2,ordem,geral,temporario)"), clientes);
  InserirLinhas(l_, pro,
                QStringLiteral("(ordem,cliente,codprocesso1,codcliente2,codprocesso2,pasta,temporario)"),
                processos);
  InserirLinhas(l_, cam, QStringLiteral("(cliente1,pasta1,destino,solta)"), caminhos);
  // One step: the plan is there whole or not at all.
  plano_.Publicar();
  planoDestaExecucao_ = std::move(plano);
}

}  // namespace tabrivo::compactar::interno
