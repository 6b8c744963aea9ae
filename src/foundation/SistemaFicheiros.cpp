#include "foundation/SistemaFicheiros.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "foundation/ErroTabrivo.h"

namespace tabrivo {

namespace {

[[noreturn]] void Falhar(const QString& texto) { throw ErroTabrivo(texto); }

bool MesmoCaminho(const QString& a, const QString& b) {
  const QFileInfo fa(a), fb(b);
  const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
  if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
  return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

void TornarEscrevivel(const QString& caminho) {
  QFile::setPermissions(caminho, QFile::permissions(caminho) | QFileDevice::WriteOwner |
                                     QFileDevice::ReadOwner | QFileDevice::ExeOwner);
}

}  // namespace

bool SistemaFicheiros::ExistePasta(const QString& caminho) const {
  return !caminho.isEmpty() && QFileInfo(caminho).isDir();
}

bool SistemaFicheiros::ExisteFicheiro(const QString& caminho) const {
  const QFileInfo fi(caminho);
  return !caminho.isEmpty() && fi.exists() && !fi.isDir();
}

void SistemaFicheiros::CriarPasta(const QString& caminho) {
  if (ExistePasta(caminho)) return;
  if (!QDir().mkpath(caminho)) Falhar(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(caminho));
  Acrescentado(caminho);
}

QString SistemaFicheiros::Entrada(const QString& pasta, const QString& nome) {
  const QString directo = QDir(pasta).filePath(nome);
  if (QFileInfo::exists(directo)) return directo;
  const QString chave = QDir::cleanPath(pasta);
  auto it = listagens_.find(chave);
  if (it == listagens_.end()) {
    QHash<QString, QString> nomes;
    for (const QString& e :
         QDir(chave).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
      nomes.insert(e.toCaseFolded(), e);
    it = listagens_.insert(chave, nomes);
  }
  const auto achado = it->constFind(nome.toCaseFolded());
  return achado == it->constEnd() ? directo : QDir(pasta).filePath(*achado);
}

void SistemaFicheiros::Acrescentado(const QString& caminho) {
  if (listagens_.isEmpty()) return;
  QString c = QDir::cleanPath(caminho);
  for (;;) {
    const QFileInfo fi(c);
    const QString pai = QDir::cleanPath(fi.absolutePath());
    if (pai == c) break;
    auto it = listagens_.find(pai);
    if (it != listagens_.end()) it->insert(fi.fileName().toCaseFolded(), fi.fileName());
    c = pai;
  }
}

void SistemaFicheiros::Retirado(const QString& caminho) {
  if (listagens_.isEmpty()) return;
  const QString c = QDir::cleanPath(caminho);
  const QFileInfo fi(c);
  auto it = listagens_.find(QDir::cleanPath(fi.absolutePath()));
  if (it != listagens_.end() && it->value(fi.fileName().toCaseFolded()) == fi.fileName())
    it->remove(fi.fileName().toCaseFolded());
  const QString abaixo = c + QLatin1Char('/');
  for (auto k = listagens_.begin(); k != listagens_.end();)
    k = (k.key() == c || k.key().startsWith(abaixo)) ? listagens_.erase(k) : std::next(k);
}

void SistemaFicheiros::MoverPasta(const QString& origem, const QString& destino) {
  if (!ExistePasta(origem)) Falhar(QStringLiteral("A pasta \"%1\" não existe.").arg(origem));
  if (MesmoCaminho(origem, destino)) return;
  if (QFileInfo::exists(destino))
    Falhar(QStringLiteral("Não é possível mover a pasta \"%1\" para \"%2\": o destino já existe.")
               .arg(origem, destino));
  const QString pai = QFileInfo(destino).absolutePath();
  CriarPasta(pai);
  if (QDir().rename(origem, destino)) {
    Retirado(origem);
    Acrescentado(destino);
    return;
  }
  // Another file system: copy everything, then remove the origin.
  CopiarPasta(origem, destino, false);
  ApagarPasta(origem);
}

void SistemaFicheiros::CopiarPasta(const QString& origem, const QString& destino, bool sobrescrever) {
  if (!ExistePasta(origem)) Falhar(QStringLiteral("A pasta \"%1\" não existe.").arg(origem));
  if (MesmoCaminho(origem, destino)) return;
  CriarPasta(destino);
  Retirado(destino);  // its own listing changes below
  Acrescentado(destino);
  const QDir dirOrigem(origem);
  QDirIterator it(origem, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString caminho = it.next();
    const QFileInfo fi = it.fileInfo();
    const QString alvo = QDir(destino).filePath(dirOrigem.relativeFilePath(caminho));
    if (fi.isDir() && !fi.isSymLink())
      CriarPasta(alvo);
    else
      CopiarFicheiro(caminho, alvo, sobrescrever);
  }
}

void SistemaFicheiros::ApagarPasta(const QString& caminho) {
  if (!ExistePasta(caminho)) Falhar(QStringLiteral("A pasta \"%1\" não existe.").arg(caminho));
  QDir dir(caminho);
  Retirado(caminho);
  if (dir.removeRecursively()) return;
  // Read-only entries: make them writable and try again.
  QDirIterator it(caminho, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  TornarEscrevivel(caminho);
  while (it.hasNext()) TornarEscrevivel(it.next());
  if (!dir.removeRecursively())
    Falhar(QStringLiteral("Não foi possível apagar a pasta \"%1\".").arg(caminho));
}

void SistemaFicheiros::MoverFicheiro(const QString& origem, const QString& destino) {
  if (!ExisteFicheiro(origem)) Falhar(QStringLiteral("O ficheiro \"%1\" não existe.").arg(origem));
  if (MesmoCaminho(origem, destino)) return;
  if (QFileInfo::exists(destino))
    Falhar(QStringLiteral("Não é possível mover o ficheiro \"%1\" para \"%2\": o destino já existe.")
               .arg(origem, destino));
  CriarPasta(QFileInfo(destino).absolutePath());
  if (!QFile::rename(origem, destino))
    Falhar(QStringLiteral("Não foi possível mover o ficheiro \"%1\" para \"%2\".").arg(origem, destino));
  Retirado(origem);
  Acrescentado(destino);
}

void SistemaFicheiros::CopiarFicheiro(const QString& origem, const QString& destino, bool sobrescrever) {
  if (MesmoCaminho(origem, destino)) return;
  if (QFileInfo::exists(destino)) {
    if (!sobrescrever)
      Falhar(QStringLiteral("Não é possível copiar o ficheiro \"%1\" para \"%2\": o destino já existe.")
                 .arg(origem, destino));
    TornarEscrevivel(destino);
    if (!QFile::remove(destino)) Falhar(QStringLiteral("Não foi possível substituir \"%1\".").arg(destino));
  }
  if (!QFile::copy(origem, destino))
    Falhar(QStringLiteral("Não foi possível copiar o ficheiro \"%1\" para \"%2\".").arg(origem, destino));
  Acrescentado(destino);
}

void SistemaFicheiros::ApagarFicheiro(const QString& caminho) {
  if (!QFileInfo::exists(caminho) && !QFileInfo(caminho).isSymLink()) return;
  TornarEscrevivel(caminho);
  if (!QFile::remove(caminho))
    Falhar(QStringLiteral("Não foi possível apagar o ficheiro \"%1\".").arg(caminho));
}

QStringList SistemaFicheiros::ListarSubpastas(const QString& caminho) const {
  return QDir(caminho).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList SistemaFicheiros::ListarFicheiros(const QString& caminho) const {
  return QDir(caminho).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void SistemaFicheiros::VerificarSegmento(const QString& codigo) {
  const QString c = codigo.trimmed();
  if (codigo.isEmpty() || c.isEmpty() || c == QLatin1String(".") || c == QLatin1String("..") ||
      codigo.contains(QLatin1Char('/')) || codigo.contains(QLatin1Char('\\')) || codigo.contains(QChar(0)))
    Falhar(QStringLiteral("O código \"%1\" não pode ser usado como nome de pasta.").arg(codigo));
}

QString SistemaFicheiros::Juntar(const QString& base, const QString& segmento) {
  VerificarSegmento(segmento);
  return QDir(base).filePath(segmento);
}

QString SistemaFicheiros::CaminhoLocal(const QString& caminho) {
  QString r = caminho;
#ifndef Q_OS_WIN
  r.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
  return QDir::cleanPath(r);
}

QString SistemaFicheiros::ResolverSemCaso(const QString& base, const QString& relativo) {
  QString actual = base;
  const QStringList segmentos = QString(relativo)
                                    .replace(QLatin1Char('\\'), QLatin1Char('/'))
                                    .split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& seg : segmentos) {
    const QDir dir(actual);
    QString escolhido = seg;
    if (!QFileInfo(dir.filePath(seg)).exists()) {
      const QStringList entradas = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
      for (const QString& e : entradas)
        if (e.compare(seg, Qt::CaseInsensitive) == 0) {
          escolhido = e;
          break;
        }
    }
    actual = dir.filePath(escolhido);
  }
  return actual;
}

QString SistemaFicheiros::RaizDocumentos(const QString& caminhoCentral) {
  return ResolverSemCaso(CaminhoLocal(caminhoCentral), QStringLiteral("documentos/pendentes"));
}

}  // namespace tabrivo
