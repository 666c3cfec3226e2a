import { useTranslation } from 'react-i18next';
import { useWorkflowStore } from '../workspace/store';

const POSTER_ASPECTS = [
  { value: '3:4', titleKey: 'posterXhs' },
  { value: '9:16', titleKey: 'posterVertical' },
  { value: '1:1', titleKey: 'posterSquare' },
  { value: '16:9', titleKey: 'posterLandscape' },
  { value: '4:3', titleKey: 'posterFourThree' },
  { value: 'custom', titleKey: 'posterCustom' },
] as const;

const VIDEO_ASPECTS = ['9:16', '16:9'];

const VIDEO_MODES = [
  { value: 'auto', labelKey: 'contentVideoModeAuto' },
  { value: 'merged', labelKey: 'contentVideoModeMerged' },
  { value: 'split', labelKey: 'contentVideoModeSplit' },
] as const;

// A stored "auto" or an empty ratio shows as the custom size.
export function shownPosterAspect(value: string): string {
  return value === '' || value === 'auto' ? 'custom' : value;
}

function Choice({ selected, title, label, onClick }: { selected: boolean; title?: string; label: string; onClick(): void }) {
  return (
    <button type="button" className={`option-chip${selected ? ' selected' : ''}`} aria-pressed={selected} title={title} onClick={onClick}>
      {label}
    </button>
  );
}

// The poster's ratios, or a content video's ratio and mode.
export function InputOptions({ contentType }: { contentType: string }) {
  const { t } = useTranslation();
  const posterAspect = useWorkflowStore((state) => state.posterAspectRatio);
  const videoAspect = useWorkflowStore((state) => state.contentVideoAspectRatio);
  const videoMode = useWorkflowStore((state) => state.contentVideoGenerationMode);
  const store = useWorkflowStore.getState;

  if (contentType === 'poster') {
    const shown = shownPosterAspect(posterAspect);
    return (
      <div className="input-options" role="group">
        {POSTER_ASPECTS.map(({ value, titleKey }) => (
          <Choice
            key={value}
            selected={shown === value}
            title={t(titleKey)}
            label={value === 'custom' ? t(titleKey) : value}
            onClick={() => store().setPosterAspectRatio(value)}
          />
        ))}
      </div>
    );
  }
  if (contentType !== 'content_video') return null;
  const aspect = videoAspect || '9:16';
  const mode = videoMode || 'auto';
  return (
    <div className="input-options" role="group">
      {VIDEO_ASPECTS.map((value) => (
        <Choice key={value} selected={aspect === value} label={value} onClick={() => store().setContentVideoAspectRatio(value)} />
      ))}
      <span className="option-divider" aria-hidden />
      {VIDEO_MODES.map(({ value, labelKey }) => (
        <Choice key={value} selected={mode === value} label={t(labelKey)} onClick={() => store().setContentVideoGenerationMode(value)} />
      ))}
    </div>
  );
}
