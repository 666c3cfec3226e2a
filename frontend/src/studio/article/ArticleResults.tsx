import { Download, RefreshCw } from 'lucide-react';
import type { OutlineData } from '../../shared/workflow_snapshot';
import { downloadItem } from '../results/downloads';
import type { ResultsRun, ResultsState } from '../results/results_run';
import { asMediaItems } from '../results/run_items';
import { ArticleBlockEditor } from './ArticleBlockEditor';
import { ArticlePreview } from './ArticlePreview';
import { articlePublishText } from './publish_text';
import './ArticleResults.css';

interface ArticleResultsProps {
  run: ResultsRun;
  state: ResultsState;
  outline: OutlineData;
  now: number;
}

function Thumbnail({ run, state }: Pick<ArticleResultsProps, 'run' | 'state'>) {
  const item = state.items.find((candidate) => candidate.id === 0);
  return (
    <div className="article-thumbnail" data-testid="article-thumbnail" data-status={item?.status ?? 'none'}>
      {item?.status === 'pending' && <span>等待生成...</span>}
      {item?.status === 'generating' && <span>绘制中...</span>}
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
export function ArticleResults({ run, state, outline, now }: ArticleResultsProps) {
  const locked = state.copyRunning;
  const published = articlePublishText(state.content, outline, asMediaItems(state.items), 'article');
  return (
    <div className="article-results">
      <section className="article-editor-pane">
        <header className="article-editor-head">
          <Thumbnail run={run} state={state} />
          <div className="article-editor-texts">
            <input aria-label="文章标题" placeholder="文章标题" value={state.title} disabled={locked} onChange={(event) => run.setTitle(event.target.value)} />
            <textarea
              aria-label="文章概述"
              placeholder="在此输入文章概述..."
              value={state.description}
              disabled={locked}
              onChange={(event) => run.setDescription(event.target.value)}
            />
          </div>
        </header>
        {locked && <p className="article-editor-busy">AI正在重新撰写文章正文...</p>}
        <ArticleBlockEditor run={run} state={state} outline={outline} now={now} disabled={locked} />
      </section>
      <ArticlePreview title={state.title} text={published} busy={locked ? 'copywriting' : null} />
    </div>
  );
}
