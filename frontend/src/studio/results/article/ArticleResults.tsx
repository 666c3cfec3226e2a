import i18next from 'i18next';
import { Download, RefreshCw, Wand2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { toUserMessage } from '../../../shared/errors/user_message';
import { alertDialog } from '../../../shared/ui/dialogs';
import { useSettledValue } from '../../../shared/ui/use_settled_value';
import type { OutlineData } from '../../../shared/workflow_snapshot';
import { downloadItem } from '../downloads';
import { useResultItems, useResults, useResultsRun } from '../results_store';
import { asMediaItems } from '../run_items';
import { useClock } from '../use_clock';
import { ArticleBlockEditor } from './ArticleBlockEditor';
import { ArticlePreview } from './ArticlePreview';
import { rewriteArticle } from './article_rewrites';
import { InstructionOverlay } from './InstructionOverlay';
import { articlePublishText } from './publish_text';
import './ArticleResults.css';

const PREVIEW_PAUSE_MS = 200;

interface ArticleResultsProps {
  outline: OutlineData;
}

function Thumbnail() {
  const { t } = useTranslation();
  const run = useResultsRun();
  const item = useResultItems().find((candidate) => candidate.id === 0);
  return (
    <div className="article-thumbnail">
      {item?.status === 'pending' && <span>等待生成...</span>}
      {item?.status === 'generating' && <span>绘制中...</span>}
      {item?.status === 'failed' && (
        <div className="article-thumbnail-failed" role="alert">
          <span className="article-thumbnail-message" title={item.error || undefined}>
            {item.error || t('thumbnailFailed')}
          </span>
          <button type="button" onClick={() => void run.regenerateItem(0)}>
            <RefreshCw size={13} aria-hidden />
            重新生成
          </button>
        </div>
      )}
      {item?.status === 'completed' && item.url && (
        <>
          <img src={item.url} alt="封面图" />
          <span className="article-thumbnail-tools">
            <button type="button" onClick={() => void run.regenerateItem(0)}>
              <RefreshCw size={13} aria-hidden />
              重新生成
            </button>
            <button type="button" onClick={() => void downloadItem(item.url ?? '', '封面图.jpg')}>
              <Download size={13} aria-hidden />
              下载
            </button>
          </span>
        </>
      )}
    </div>
  );
}

// Step 3 of an article: the block editor with the thumbnail, title and
// description above it, and the themed preview of the publish form beside it.
export function ArticleResults({ outline }: ArticleResultsProps) {
  const run = useResultsRun();
  const items = useResultItems();
  const now = useClock(items.some((item) => item.status === 'generating'));
  const title = useResults((state) => state.title);
  const description = useResults((state) => state.description);
  const content = useResults((state) => state.content);
  const copyRunning = useResults((state) => state.copyRunning);
  const copyError = useResults((state) => state.copyError);
  const aiEdit = useResults((state) => state.aiEdit);
  const [rewriteOpen, setRewriteOpen] = useState(false);
  const rewriting = aiEdit === 'rewrite';
  const locked = copyRunning || aiEdit !== null;
  const rewrite = async (instruction: string) => {
    if (locked) return;
    try {
      await run.editWithAi(
        'rewrite',
        () => rewriteArticle(instruction, outline, { title, description, text: content }),
        (result) => {
          if (result.title !== undefined) run.setTitle(result.title);
          if (result.description !== undefined) run.setDescription(result.description);
          if (result.text !== undefined) run.setContent(result.text);
          setRewriteOpen(false);
        },
      );
    } catch (error) {
      console.error(error);
      alertDialog(toUserMessage(error, i18next.t('aiRewriteFailed')));
    }
  };
  const published = articlePublishText(content, outline, asMediaItems(items), 'article');
  // The preview follows the typing at its pauses: drawing the whole article
  // again on every key would hold the key's paint.
  const previewText = useSettledValue(published, PREVIEW_PAUSE_MS);
  return (
    <div className="article-results">
      <section className="article-editor-pane">
        <header className="article-editor-head">
          <Thumbnail />
          <div className="article-editor-texts">
            <input aria-label="文章标题" placeholder="文章标题" value={title} disabled={locked} onChange={(event) => run.setTitle(event.target.value)} />
            <textarea
              aria-label="文章概述"
              placeholder="在此输入文章概述..."
              value={description}
              disabled={locked}
              onChange={(event) => run.setDescription(event.target.value)}
            />
          </div>
        </header>
        <div className="article-editor-rewrite">
          <button type="button" aria-expanded={rewriteOpen} disabled={locked} onClick={() => setRewriteOpen(!rewriteOpen)}>
            <Wand2 size={14} aria-hidden />
            改写
          </button>
        </div>
        {rewriteOpen && (
          <InstructionOverlay
            title="魔法改写整篇文章"
            placeholder="告诉 AI 整篇怎么改，例如：整体更像公众号爆文、减少 AI 味、标题更有点击感、保留结构但更口语..."
            submitLabel="改写整篇"
            busyLabel="改写中..."
            busy={locked}
            onCancel={() => setRewriteOpen(false)}
            onSubmit={(instruction) => void rewrite(instruction)}
          />
        )}
        {(rewriting || copyRunning) && <p className="article-editor-busy">{rewriting ? 'AI正在改写整篇文章...' : 'AI正在重新撰写文章正文...'}</p>}
        {copyError && !copyRunning && (
          <p className="copy-error" role="alert">
            {copyError}
            <button type="button" onClick={() => void run.startCopywriting()}>
              <RefreshCw size={13} aria-hidden />
              重试
            </button>
          </p>
        )}
        <ArticleBlockEditor outline={outline} now={now} disabled={locked} />
      </section>
      <ArticlePreview
        title={title}
        text={previewText}
        busy={rewriting ? 'rewrite' : copyRunning ? 'copywriting' : null}
        items={items}
      />
    </div>
  );
}
