import { memo, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ARTICLE_ALLOW_LIST } from '../../../shared/ui/markdown_allow_lists';
import { SafeMarkdown } from '../../../shared/ui/SafeMarkdown';
import { CustomThemeEditor } from './CustomThemeEditor';
import type { ResultItem } from '../run_items';
import { pastedSource } from './pasted_images';
import { styledArticle, writeStyledArticle } from './styled_copy';
import { ThemePicker } from './ThemePicker';
import { themeClass, themeInlineStyle, type CustomArticleTheme } from './themes';
import { useArticleThemes } from './use_article_themes';
import './article_themes.css';
import './article_components.css';
import './ArticlePreview.css';

const NO_ITEMS: readonly ResultItem[] = [];

type CopyState = 'idle' | 'copied' | 'failed';

const COPY_STATE_MS: Record<Exclude<CopyState, 'idle'>, number> = { copied: 1600, failed: 2200 };

// The theme editor is closed, open for a new theme, or open on one theme.
type EditorState = { open: false } | { open: true; theme: CustomArticleTheme | null };

interface ArticlePreviewProps {
  title: string;
  // The publish form of the article (finished illustrations in place).
  text: string;
  busy?: 'rewrite' | 'copywriting' | null;
  // The pictures' items: their web addresses go into the styled copy.
  items?: readonly ResultItem[];
}

// Rendered again only when its text, title, state or pictures change.
export const ArticlePreview = memo(function ArticlePreview({ title, text, busy = null, items = NO_ITEMS }: ArticlePreviewProps) {
  const { t } = useTranslation();
  const themes = useArticleThemes();
  const container = useRef<HTMLElement>(null);
  const [editor, setEditor] = useState<EditorState>({ open: false });
  const [copyState, setCopyState] = useState<CopyState>('idle');
  const [copying, setCopying] = useState(false);

  useEffect(() => {
    if (copyState === 'idle') return;
    const timer = setTimeout(() => setCopyState('idle'), COPY_STATE_MS[copyState]);
    return () => clearTimeout(timer);
  }, [copyState]);

  const copy = async () => {
    if (!container.current || copying) return;
    setCopying(true);
    try {
      await writeStyledArticle(styledArticle(container.current, pastedSource(items)));
      setCopyState('copied');
    } catch (error) {
      console.error('Copy styled article failed', error);
      setCopyState('failed');
    } finally {
      setCopying(false);
    }
  };

  const closeEditorOf = (id: string) => {
    if (editor.open && editor.theme?.id === id) setEditor({ open: false });
  };

  const copyLabel = { idle: 'articleCopy', copied: 'articleCopied', failed: 'articleCopyFailed' } as const;

  return (
    <section className="article-preview" aria-label={t('articlePreviewTitle')}>
      <header className="article-preview-header">
        <h3>{t('articlePreviewTitle')}</h3>
        <ThemePicker
          themes={themes}
          onNewTheme={() => setEditor({ open: true, theme: null })}
          onEditTheme={(theme) => setEditor({ open: true, theme })}
          onThemeDeleted={closeEditorOf}
        />
        <button type="button" title={t('articleCopyHint')} disabled={copying || !text.trim()} onClick={() => void copy()}>
          {t(copyLabel[copyState])}
        </button>
      </header>
      {editor.open && (
        <CustomThemeEditor
          key={editor.theme?.id ?? 'new'}
          theme={editor.theme}
          onSave={(theme) => {
            themes.saveCustom(theme);
            setEditor({ open: false });
          }}
          onDelete={(theme) => {
            themes.deleteCustom(theme.id);
            setEditor({ open: false });
          }}
          onClose={() => setEditor({ open: false })}
        />
      )}
      <div className="article-preview-body">
        {busy && <div className="article-preview-overlay">{t(busy === 'rewrite' ? 'articleRewriting' : 'articleCopywriting')}</div>}
        {title.trim() && <h1 className="article-preview-title">{title}</h1>}
        <SafeMarkdown
          as="article"
          ref={container}
          text={text}
          allowList={ARTICLE_ALLOW_LIST}
          className={`ts-article-content ${themeClass(themes.chosenId)}`}
          style={themeInlineStyle(themes.chosenCustom)}
        />
      </div>
    </section>
  );
});
