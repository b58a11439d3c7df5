#include "converter/TargetPath.h"

#include "converter/SplitPath.h"

namespace {
// The batch has always cut four characters, meant for ".xxx"; a longer
// extension keeps its dot in the base name.
constexpr qsizetype kCutExtension = 4;
}  // namespace

QString TargetPath(const QString& outputFolder, const QString& sourcePath, const QString& extension) {
  const QString name = SplitPath(sourcePath, PathPart::Name);
  const QString base = name.size() > kCutExtension ? name.left(name.size() - kCutExtension) : QString();
  return outputFolder + u'/' + base + extension;
}
