import { ChevronDown, Image, Type, Video, type LucideIcon } from 'lucide-react';
import { useEffect, useEffectEvent, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { MODEL_KINDS, type ModelKind, type ModelOverrides } from '../../shared/workflow_snapshot';
import { fetchModelCatalogue } from '../api';
import {
  loadModelLabels,
  loadModelOptions,
  modelLabelFor,
  normalizeModelLabels,
  normalizeModelOptions,
  saveModelCatalogue,
  type ModelLabels,
  type ModelOptions,
} from '../model_catalogue';
import './ModelSelector.css';

export type PickerKind = Exclude<ModelKind, 'vision'>;

const KIND_ICONS: Record<PickerKind, LucideIcon> = { text: Type, image: Image, video: Video };
const KIND_CAPTIONS = { text: 'textModel', image: 'imageModel', video: 'videoModel' } as const;

interface ModelSelectorProps {
  kinds: PickerKind[];
  overrides: ModelOverrides;
  // The user's new choice: an id for each kind that is not the default.
  onChange(overrides: ModelOverrides): void;
  className?: string;
}

// Overrides the new catalogue no longer offers are dropped.
export function prunedOverrides(overrides: ModelOverrides, options: ModelOptions): ModelOverrides | null {
  const kept: ModelOverrides = {};
  let dropped = false;
  for (const kind of MODEL_KINDS) {
    const id = overrides[kind];
    if (id === undefined) continue;
    if (options[kind].includes(id)) kept[kind] = id;
    else dropped = true;
  }
  return dropped ? kept : null;
}

function uniqueIds(ids: string[]): string[] {
  return [...new Set(ids.filter((id) => id !== ''))];
}

export function ModelSelector({ kinds, overrides, onChange, className = '' }: ModelSelectorProps) {
  const { t } = useTranslation();
  const [openKind, setOpenKind] = useState<PickerKind | null>(null);
  const [options, setOptions] = useState<ModelOptions>(loadModelOptions);
  const [labels, setLabels] = useState<ModelLabels>(loadModelLabels);
  const root = useRef<HTMLDivElement>(null);
  // Reads the overrides as they are when the catalogue arrives.
  const dropStale = useEffectEvent((nextOptions: ModelOptions) => {
    const kept = prunedOverrides(overrides, nextOptions);
    if (kept) onChange(kept);
  });

  useEffect(() => {
    let mounted = true;
    fetchModelCatalogue()
      .then((catalogue) => {
        if (!mounted || !catalogue || !catalogue.options) return;
        const nextOptions = normalizeModelOptions(catalogue.options);
        setOptions(nextOptions);
        setLabels(normalizeModelLabels(catalogue.labels));
        saveModelCatalogue(catalogue.options, catalogue.labels);
        dropStale(nextOptions);
      })
      .catch(() => {
        // The picker keeps the catalogue it had.
      });
    return () => {
      mounted = false;
    };
  }, []);

  useEffect(() => {
    if (!openKind) return;
    const closeOutside = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpenKind(null);
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [openKind]);

  return (
    <div ref={root} className={`model-selector ${className}`.trim()}>
      {kinds.map((kind) => {
        const list = uniqueIds(options[kind]);
        const fallback = list[0] ?? '';
        const override = overrides[kind] ?? '';
        const current = override || fallback;
        const shown = modelLabelFor(labels, kind, current);
        const menu = override && !list.includes(override) ? [override, ...list] : list;
        const caption = t(KIND_CAPTIONS[kind]);
        const title = current ? `${caption}: ${shown}${shown !== current ? ` (${current})` : ''}` : caption;
        const Icon = KIND_ICONS[kind];
        const choose = (id: string) => {
          onChange({ ...overrides, [kind]: id === fallback ? '' : id });
          setOpenKind(null);
        };
        return (
          <div key={kind} className="model-kind">
            <button
              type="button"
              className="model-button"
              title={title}
              aria-expanded={openKind === kind}
              onClick={() => setOpenKind(openKind === kind ? null : kind)}
            >
              <Icon size={14} aria-hidden />
              <span className="model-shown">{current ? shown : t('defaultModel')}</span>
              <ChevronDown size={14} aria-hidden />
            </button>
            {openKind === kind && (
              <ul className="model-menu" role="listbox" aria-label={caption}>
                {menu.map((id) => {
                  const label = modelLabelFor(labels, kind, id);
                  return (
                    <li key={id} role="option" aria-selected={id === current}>
                      <button type="button" className={id === current ? 'current' : ''} onClick={() => choose(id)}>
                        <strong>{label}</strong>
                        {label !== id && <small>{id}</small>}
                      </button>
                    </li>
                  );
                })}
              </ul>
            )}
          </div>
        );
      })}
    </div>
  );
}
