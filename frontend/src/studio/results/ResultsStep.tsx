import { ArrowLeft, Download, Loader2, Send, Square } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { toUserMessage } from '../../shared/errors/user_message';
import { ArticleResults } from './article/ArticleResults';
import { articlePublishText } from './article/publish_text';
import { alertDialog } from '../../shared/ui/dialogs';
import type { OutlineData } from '../../shared/workflow_snapshot';
import { downloadAll, downloadPlan } from './downloads';
import { canDownloadAll, canPublish, headerSubtitle, itemLabel, pageBadge, pageLabel, TYPE_LABELS, type Subtitle } from './item_labels';
import { modifyPageWithAi, withPageText } from './page_edits';
import { normalizeResultsOutline } from './results_outline';
import { ResultsRun } from './results_run';
import { ResultsRunContext, shownItems, useItemsView } from './results_store';
import { asMediaItems } from './run_items';
import { resolveGenerationMode } from './video_modes';
import { useWorkflowStore } from '../workspace/store';
import { CopyPanel } from './cards/CopyPanel';
import { ItemCard } from './cards/ItemCard';
import { useCardHandlers, type PageOverlay } from './cards/card_handlers';
import { AiModifyOverlay, PageTextOverlay } from './cards/PageOverlays';
import { ResultsVideoPreview } from './cards/VideoPreview';
import './ResultsStep.css';

const store = () => useWorkflowStore.getState();

const SUBTITLES: Partial<Record<Subtitle['kind'], string>> = {
  article: '文章可继续编辑，未生成的插图不会阻塞发布',
  generating: 'AI 正在为您生成内容，请稍候...',
  empty: '',
};

// Failures and stops are told in the UI's language; the copy's own say which
// text was not written.
const SUBTITLE_KEYS: Partial<Record<Subtitle['kind'], (type: string) => string>> = {
  stopped: () => 'resultsStopped',
  failed: () => 'resultsPartlyFailed',
  copyFailed: (type) => (type === 'article' ? 'articleTextFailed' : 'captionFailed'),
  copyStopped: (type) => (type === 'article' ? 'articleTextStopped' : 'captionStopped'),
};

// Step 3 of the studio: the generated media and the copy.
export default function GenerationResultsStep() {
  const [run] = useState(() => new ResultsRun());
  return (
    <ResultsRunContext.Provider value={run}>
      <ResultsScreen run={run} />
    </ResultsRunContext.Provider>
  );
}

function ResultsScreen({ run }: { run: ResultsRun }) {
  const { t } = useTranslation();
  const outline = useWorkflowStore((workflow) => workflow.outlineData);
  const contentType = useWorkflowStore((workflow) => workflow.contentType);
  const type = outline?.type ?? contentType;
  // The screen shows the items' ids and what the header says of them; each
  // card shows its own item, so an item's update draws only its card.
  const ids = useItemsView((items) => items.map((item) => item.id));
  const generating = useItemsView((items) => items.some((item) => item.status === 'generating'));
  const subtitle = useItemsView((items, state) =>
    headerSubtitle(type, items, { running: state.copyRunning, failed: state.copyError !== '', stopped: state.copyStopped }).kind,
  );
  const ready = useItemsView((items, state) => {
    const texts = { title: state.title, content: state.content, copyFailed: state.copyError !== '' };
    return { download: canDownloadAll(type, items, texts), publish: canPublish(type, items, texts) };
  });
  const [overlay, setOverlay] = useState<PageOverlay | null>(null);
  const [pageBusy, setPageBusy] = useState(false);
  const [downloading, setDownloading] = useState(false);
  const handlersFor = useCardHandlers(run, setOverlay);

  useEffect(() => {
    void run.start();
  }, [run, outline]);
  useEffect(() => () => run.dispose(), [run]);

  // Every item update renders the screen; the outline changes far less often.
  const normalizedOutline = useMemo(() => (outline ? normalizeResultsOutline(outline) : null), [outline]);

  if (!outline || !normalizedOutline) return null;
  const normalized = normalizedOutline;
  const mode = resolveGenerationMode(normalized);
  const video = type === 'content_video' || type === 'short_drama';
  const typeLabel = TYPE_LABELS[type] ?? TYPE_LABELS.image;
  const typeWord = typeLabel.key ? t(typeLabel.key, typeLabel.text) : typeLabel.text;
  const subtitleKey = SUBTITLE_KEYS[subtitle]?.(type);
  const subtitleText = subtitleKey ? t(subtitleKey) : (SUBTITLES[subtitle] ?? `恭喜！你的${typeWord}已生成完毕，共 ${ids.length} 个片段`);

  const back = () => {
    run.leave();
    store().setCurrentStep(2);
  };
  const publish = () => {
    run.save();
    store().setCurrentStep(4);
  };
  const saveAll = async () => {
    if (downloading) return;
    setDownloading(true);
    try {
      const { title, content, description } = run.getState();
      const items = shownItems(run.getState(), store().workspaceEpoch);
      const plan = downloadPlan(type, items, (item) => pageLabel(normalized.pages?.[item.id], item.id), {
        title,
        // An article is taken out as it is published.
        text: articlePublishText(content, normalized, asMediaItems(items), type),
        description,
      });
      await downloadAll(type, plan);
    } finally {
      setDownloading(false);
    }
  };
  const savePage = async (position: number, text: string) => {
    const current = store().outlineData;
    if (!current) return;
    const changed: OutlineData = withPageText(current, position, text);
    run.markOwnChange();
    store().setOutlineData(changed);
    setOverlay(null);
    setPageBusy(true);
    try {
      await run.regenerateItem(position, changed);
    } finally {
      setPageBusy(false);
    }
  };
  const modifyPage = async (position: number, instruction: string) => {
    setPageBusy(true);
    try {
      const modified = await modifyPageWithAi(store().outlineData ?? outline, position, instruction);
      setOverlay({ kind: 'text', position, text: modified });
    } catch (error) {
      console.error(error);
      alertDialog(toUserMessage(error, t('aiModifyFailed')));
    } finally {
      setPageBusy(false);
    }
  };

  const cards = ids.map((id, position) => {
    const page = normalized.pages?.[position];
    const own = overlay?.position === position ? overlay : null;
    const imagePage = type === 'image';
    return (
      <ItemCard
        key={id}
        id={id}
        position={position}
        type={type}
        label={itemLabel(type, normalized, id, position, mode)}
        badge={imagePage ? pageBadge(page) : undefined}
        pageBusy={pageBusy}
        handlers={handlersFor(id)}
        pageTools={imagePage && Boolean(page)}
        overlay={
          own?.kind === 'text' ? (
            <PageTextOverlay key={own.text} initial={own.text} busy={pageBusy} onCancel={() => setOverlay(null)} onSave={(text) => void savePage(position, text)} />
          ) : own?.kind === 'ai' ? (
            <AiModifyOverlay busy={pageBusy} onCancel={() => setOverlay(null)} onSubmit={(instruction) => void modifyPage(position, instruction)} />
          ) : null
        }
      />
    );
  });
  const oneColumn = video && ids.length <= 1;

  return (
    <section className="results-step">
      <header className="results-head">
        <div className="results-head-text">
          <h1>创作完成</h1>
          <p className={subtitle === 'failed' || subtitle === 'copyFailed' ? 'results-head-failed' : undefined}>{subtitleText}</p>
        </div>
        <div className="results-commands">
          {generating && (
            <button type="button" onClick={() => run.stopAll()}>
              <Square size={15} aria-hidden />
              停止生成
            </button>
          )}
          <button type="button" onClick={back}>
            <ArrowLeft size={15} aria-hidden />
            返回修改
          </button>
          <button type="button" disabled={!ready.download} onClick={() => void saveAll()}>
            {downloading ? <Loader2 size={15} className="spin" aria-hidden /> : <Download size={15} aria-hidden />}
            {downloading ? '打包中...' : t('downloadAll', '一键下载')}
          </button>
          <button type="button" className="primary" disabled={!ready.publish} onClick={publish}>
            <Send size={15} aria-hidden />
            {t('publish', '去发布')}
          </button>
        </div>
      </header>
      {type === 'article' ? (
        <ArticleResults outline={normalized} />
      ) : (
        <div className="results-layout">
          <ul className={oneColumn ? 'result-cards result-cards-single' : 'result-cards'}>{cards}</ul>
          <CopyPanel type={type} preview={video ? <ResultsVideoPreview type={type} /> : undefined} />
        </div>
      )}
    </section>
  );
}

