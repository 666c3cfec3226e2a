import { Loader2, Play } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { mergePreview, previewInputs, wantsMergedPreview } from '../merged_preview';
import { useResultItems } from '../results_store';
import { allCompleted, type ResultItem } from '../run_items';
import { useWorkflowStore } from '../../workspace/store';

const SEGMENT_MS = 3000;

// The merged file of the finished clips, made again when the set changes.
function useMergedPreview(type: string, items: ResultItem[]) {
  const [result, setResult] = useState<{ key: string; url: string } | null>(null);
  // The file last shown for this creation, replaced by the next merge.
  const shown = useRef<{ epoch: number; path: string } | null>(null);
  const key = wantsMergedPreview(type, items) ? previewInputs(items).join('|') : '';
  useEffect(() => {
    if (key === '') return;
    let current = true;
    const epoch = useWorkflowStore.getState().workspaceEpoch;
    const replaces = shown.current?.epoch === epoch ? shown.current.path : undefined;
    mergePreview(key.split('|'), replaces)
      .then((merged) => {
        if (merged === null) console.warn('Merge preview failed, falling back to sequential preview:', 'no merged file');
        if (merged?.path) shown.current = { epoch, path: merged.path };
        if (current) setResult({ key, url: merged?.url ?? '' });
      })
      .catch((error: unknown) => {
        console.warn('Merge preview failed, falling back to sequential preview:', error);
        if (current) setResult({ key, url: '' });
      });
    return () => {
      current = false;
    };
  }, [key]);
  const done = result !== null && result.key === key;
  return { preview: done ? result.url : '', merging: key !== '' && !done };
}

function SequentialPlayer({ clips }: { clips: ResultItem[] }) {
  const [current, setCurrent] = useState(0);
  const [playing, setPlaying] = useState(false);
  const videos = useRef(new Map<number, HTMLVideoElement>());
  useEffect(() => {
    clips.forEach((clip, position) => {
      const video = videos.current.get(clip.id);
      if (!video) return;
      if (playing && position === current) {
        if (video.ended) video.currentTime = 0;
        video.play().catch((error: unknown) => {
          console.warn('Play rejected:', error);
          setPlaying(false);
        });
      } else if (playing) {
        video.pause();
        video.currentTime = 0;
      } else if (!video.paused) {
        video.pause();
      }
    });
  }, [clips, current, playing]);
  const ended = (position: number) => {
    const video = videos.current.get(clips[position].id);
    if (video) video.currentTime = 0;
    if (position + 1 < clips.length) setCurrent(position + 1);
    else {
      setPlaying(false);
      setCurrent(0);
    }
  };
  return (
    <div className="video-preview-frame" role="button" tabIndex={0} onClick={() => setPlaying((value) => !value)} onKeyDown={(event) => event.key === ' ' && setPlaying((value) => !value)}>
      {clips.map((clip, position) => (
        <video
          key={clip.id}
          id={`preview-video-${clip.id}`}
          ref={(element) => {
            if (element) videos.current.set(clip.id, element);
            else videos.current.delete(clip.id);
          }}
          className={position === current ? 'video-preview-clip' : 'video-preview-clip video-preview-hidden'}
          src={clip.url}
          playsInline
          preload="auto"
          onEnded={() => ended(position)}
        />
      ))}
      {!playing && <Play className="video-preview-play" size={40} aria-hidden />}
      <span className="video-preview-badge">全片预览</span>
      <span className="video-preview-counter">
        分镜 {current + 1} / {clips.length}
      </span>
      <span className="video-preview-progress">
        {clips.map((clip, position) => (
          <span key={clip.id} className={position < current ? 'done' : position === current && playing ? 'filling' : ''} style={{ animationDuration: `${SEGMENT_MS}ms` }} />
        ))}
      </span>
    </div>
  );
}

export function VideoPreview({ type, items }: { type: string; items: ResultItem[] }) {
  const { t } = useTranslation();
  const { preview, merging } = useMergedPreview(type, items);
  const failed = items.filter((item) => item.status === 'failed').length;
  // Nothing is under way and something failed: no wait ends in a merge.
  if (failed > 0 && !items.some((item) => item.status === 'pending' || item.status === 'generating')) {
    return (
      <div className="video-preview-frame video-preview-waiting">
        <strong>{t('mergedPreviewNone')}</strong>
        <span>{t('mergedPreviewNoneHint', { failed })}</span>
      </div>
    );
  }
  if (!allCompleted(items)) {
    return (
      <div className="video-preview-frame video-preview-waiting">
        <strong>全片合并预览准备中...</strong>
        <span>由于成片体积较大，为绝佳连播体验，请等待全部 {items.length} 个分镜生成解析完毕。</span>
      </div>
    );
  }
  if (merging) {
    return (
      <div className="video-preview-frame video-preview-waiting">
        <Loader2 size={28} className="spin" aria-hidden />
        <strong>正在合并全片预览...</strong>
        <span>客户端正在调用内置 ffmpeg 合并分镜，完成后可直接预览整条视频。</span>
      </div>
    );
  }
  if (preview) {
    return (
      <div className="video-preview-frame">
        <video className="video-preview-clip" data-testid="merged-preview" src={preview} controls playsInline preload="auto" />
        <span className="video-preview-badge">ffmpeg 合并预览</span>
      </div>
    );
  }
  const clips = items.filter((item) => item.status === 'completed' && item.url);
  return clips.length > 0 ? <SequentialPlayer clips={clips} /> : null;
}

// The preview of the results screen's items: drawn again on their updates,
// apart from the screen.
export function ResultsVideoPreview({ type }: { type: string }) {
  return <VideoPreview type={type} items={useResultItems()} />;
}
